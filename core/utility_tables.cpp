// Utility: File categories, countries and languages.
#include "core/utility.h"

#include <QMutex>
#include <QMutexLocker>

#include <mutex>

// Sorts file names into categories by their ending, and translates between codes and names of
// countries and languages, all from tables compiled in here. A category is sought first in the
// calling thread's last answer, then in a map shared under a mutex, and last in four sets that are
// filled once and only read afterwards. The country map is filled by the first request for the
// country list, and the language maps by their own initializer. The single lookups by code or name
// only read those maps, so the filling step has to come first.
bool Utility::categoriesInitialized = false;
// The four sets hold lower-case endings without the dot. They are written only inside the one-time
// fill, which is why getFileCategory reads them without holding the mutex.
QSet<QString> Utility::pictureFileEndings;
QSet<QString> Utility::musicFileEndings;
QSet<QString> Utility::videoFileEndings;
QSet<QString> Utility::documentFileEndings;
// Remembers the category of each lower-case ending already looked up, Other included. It gains one
// entry per distinct ending, not per file, and is touched only under categoryMapMutex.
QMap<QString, Utility::FileCategory> Utility::categoryMap;

bool Utility::countriesInitialized = false;
// Keyed by lower-case code with the display name as value. QMap keeps its keys sorted, so a walk
// through it goes in code order, not name order.
QMap<QString, QString> Utility::countryMap;
// Maps a language code to the language's name in that language; languageCodeMap below is the same
// table turned round.
QMap<QString, QString> Utility::languageMap;
QMap<QString, QString> Utility::languageCodeMap;

namespace {

// Protects categoryMap alone. It is not recursive, so a thread that holds it must not lock it
// again.
QMutex categoryMapMutex;
// Threads that arrive while the fill is running wait for it to end, so none of them sees
// half-filled sets.
std::once_flag categoriesOnce;

} // namespace

// On return the four sets are complete, whichever thread filled them. Later calls cost little, so
// getFileCategory can call it on every miss instead of tracking the state itself.
void Utility::initializeCategories()
{
    std::call_once(categoriesOnce, [] {
        categoriesInitialized = true;
        // Entries have to be lower case and free of dots, because they are compared with the
        // lowered text after the last dot. An ending may stand in several lists: "mng" is in this
        // one, in music and in videos, and counts as Picture because pictures are tested first.
        static const char* const pictures[] = { "ase", "art", "bmp", "blp", "cit", "cpt", "cut", "dds", "dib", "djvu",
            "egt", "exif", "gif", "gpl", "icns", "ico", "iff", "jng", "jpg", "jpeg", "jpe", "jfif", "jp2", "lbm", "max",
            "miff", "mng", "msp", "nitf", "pbm", "pc1", "pc2", "pc3", "pcf", "pcx", "pdn", "pgm", "pi1", "pi2", "pi3",
            "pict", "pct", "png", "pnm", "ppm", "psb", "psd", "pdd", "psp", "px", "pxr", "qfx", "rle", "sct", "sgi",
            "rgb", "int", "bw", "tga", "targa", "icb", "vda", "vst", "pix", "tif", "tiff", "xbm", "xcf", "xpm" };
        // "rm" is listed here and among the videos; the music test comes earlier, so such a file
        // is Music. Repeats within one list, like "psf", collapse in the set.
        static const char* const music[] = { "aiff", "au", "cdda", "iff-8svx", "iff-16sv", "raw", "wav", "flac", "la",
            "pac", "m4a", "ape", "optimfrog", "rka", "shn", "tta", "wv", "wma", "amr", "mp2", "mp3", "speex", "gsm",
            "aac", "mpc", "vqf", "ra", "rm", "ots", "swa", "vox", "voc", "dwd", "smp", "aup", "band", "cust", "mid",
            "mus", "sib", "ly", "gym", "vgm", "psf", "nsf", "mod", "ptb", "s3m", "xm", "it", "mt2", "mng", "psf", "rmj",
            "spc", "niff", "txm", "ym", "jam", "mp1" };
        static const char* const videos[] = { "aaf", "3gp", "3gp2", "3gpp", "3g2", "asf", "avchd", "avi", "cam", "dsh",
            "flv", "fla", "flr", "sol", "m4v", "mkv", "wrap", "mng", "mov", "mpeg", "mpg", "mpe", "mp4", "mxf", "roq",
            "nsv", "ogg", "rm", "svi", "smi", "swf", "wmv", "xvid", "divx", "yuv", "wtv", "vro", "vob", "vcr", "stx" };
        // Tested last, so an ending shared with an earlier list never counts as Document: "egt" is
        // also a picture ending and gives Picture.
        static const char* const documents[] = { "abw", "acl", "afp", "ans", "asc", "aww", "csv", "cwk", "doc", "docx",
            "dot", "dotx", "egt", "ftm", "ftx", "htm", "html", "hwp", "hwpml", "lwp", "mcw", "nb", "nbp", "odm", "odt",
            "ott", "pages", "pap", "pdax", "pdf", "rtf", "sdw", "stw", "sxw", "tex", "info", "troff", "txt", "uof",
            "uoml", "wpd", "wps", "wpt", "wrd", "wrf", "wri", "xhtml", "xml", "key", "keynote", "nb", "nbp", "odp",
            "otp", "pot", "pps", "ppt", "pptx", "prz", "sdd", "shf", "show", "shw", "sspss", "sti", "sxi", "watch" };
        for (const char* e : pictures)
            pictureFileEndings.insert(QLatin1String(e));
        for (const char* e : music)
            musicFileEndings.insert(QLatin1String(e));
        for (const char* e : videos)
            videoFileEndings.insert(QLatin1String(e));
        for (const char* e : documents)
            documentFileEndings.insert(QLatin1String(e));
    });
}

// Takes the text after the last dot as the ending and ignores letter case: "Holiday.JPG" gives
// "JPG", is looked up as "jpg" and returns Picture. Only the name is judged; the file is never
// opened.
Utility::FileCategory Utility::getFileCategory(const QString& fileName)
{
    // Every stored file's entry asks when it is made, and the files of a folder mostly share one ending: the last
    // answer of this thread is kept, so that a run of them costs no copy, no lowering and no lock.
    thread_local QString lastEnding;
    thread_local FileCategory lastCategory = Other;
    // Without a dot lastIndexOf gives -1, the start becomes 0 and the whole name serves as the
    // ending, so a file called just "pdf" is a Document. "archive.tar.gz" gives "gz", which no
    // list holds, hence Other. The reference points into fileName and must not outlive it.
    const QStringRef ending = fileName.midRef(fileName.lastIndexOf(QLatin1Char('.')) + 1);
    // A null lastEnding marks a thread that has no answer yet. The comparison uses the original
    // letter case, so "JPG" after "jpg" misses here but is still found in categoryMap.
    if (!lastEnding.isNull() && ending == lastEnding)
        return lastCategory;
    // From here on lastEnding and lastCategory disagree until one of the two returns below assigns
    // the category; a new return path has to assign it as well.
    lastEnding = ending.toString();
    const QString extension = lastEnding.toLower();
    {
        // The block ends the lock before the sets are searched. Were it still held at the second
        // lock below, this thread would block itself.
        QMutexLocker lock(&categoryMapMutex);
        const auto hit = categoryMap.constFind(extension);
        if (hit != categoryMap.constEnd())
            return lastCategory = hit.value();
    }
    // Has to come before the sets are read, since nothing else in this method fills them.
    initializeCategories();
    // Stays Other for an ending in none of the sets. That answer is stored too, so unknown endings
    // are not searched for again and again.
    FileCategory category = Other;
    // The order of the tests is part of the result for endings found in more than one set;
    // changing it would move "mng", "rm" or "egt" to another category.
    if (pictureFileEndings.contains(extension))
        category = Picture;
    else if (musicFileEndings.contains(extension))
        category = Music;
    else if (videoFileEndings.contains(extension))
        category = Video;
    else if (documentFileEndings.contains(extension))
        category = Document;
    QMutexLocker lock(&categoryMapMutex);
    // Two threads may miss the same ending together. Both reach the same category from the
    // unchanging sets, so the second insert merely replaces a value with its equal.
    categoryMap.insert(extension, category);
    return lastCategory = category;
}

void Utility::initializeCountries()
{
    if (countriesInitialized)
        return;
    countriesInitialized = true;
    // Each row is a code and a name. Some names, such as those for "ci" and "gs", contain HTML
    // character entities and are stored as written, so a search by name needs that same spelling.
    static const char* const rows[][2] = {
        { "ad", "Andorra Principality of" },
        { "ae", "United Arab Emirates" },
        { "af", "Afghanistan" },
        { "ag", "Antigua and Barbuda" },
        { "ai", "Anguilla" },
        { "al", "Albania" },
        { "am", "Armenia" },
        { "an", "Netherlands Antilles" },
        { "ao", "Angola" },
        { "aq", "Antarctica" },
        { "ar", "Argentina" },
        { "as", "American Samoa" },
        { "at", "Austria" },
        { "au", "Australia" },
        { "aw", "Aruba" },
        { "az", "Azerbaidjan" },
        { "ba", "Bosnia-Herzegovina" },
        { "bb", "Barbados" },
        { "bd", "Bangladesh" },
        { "be", "Belgium" },
        { "bf", "Burkina Faso" },
        { "bg", "Bulgaria" },
        { "bh", "Bahrain" },
        { "bi", "Burundi" },
        { "bj", "Benin" },
        { "bm", "Bermuda" },
        { "bn", "Brunei Darussalam" },
        { "bo", "Bolivia" },
        { "br", "Brazil" },
        { "bs", "Bahamas" },
        { "bt", "Bhutan" },
        { "bv", "Bouvet Island" },
        { "bw", "Botswana" },
        { "by", "Belarus" },
        { "bz", "Belize" },
        { "ca", "Canada" },
        { "cc", "Cocos Islands" },
        { "cd", "Congo, The Democratic Republic of the" },
        { "cf", "Central African Republic" },
        { "cg", "Congo, Republic of the" },
        { "ch", "Switzerland" },
        { "ci", "Ivory Coast (Cote D&#39;Ivoire)" },
        { "ck", "Cook Islands" },
        { "cl", "Chile" },
        { "cm", "Cameroon" },
        { "cn", "China" },
        { "co", "Colombia" },
        { "cr", "Costa Rica" },
        { "cu", "Cuba" },
        { "cv", "Cape Verde" },
        { "cx", "Christmas Island" },
        { "cy", "Cyprus" },
        { "cz", "Czech Republic" },
        { "de", "Germany" },
        { "dj", "Djibouti" },
        { "dk", "Denmark" },
        { "dm", "Dominica" },
        { "do", "Dominican Republic" },
        { "dz", "Algeria" },
        { "ec", "Ecuador" },
        { "ee", "Estonia" },
        { "eg", "Egypt" },
        { "eh", "Western Sahara" },
        { "er", "Eritrea" },
        { "es", "Spain" },
        { "et", "Ethiopia" },
        { "fi", "Finland" },
        { "fj", "Fiji" },
        { "fk", "Falkland Islands" },
        { "fm", "Micronesia" },
        { "fo", "Faroe Islands" },
        { "fr", "France" },
        { "fx", "France (European Territory)" },
        { "ga", "Gabon" },
        { "gb", "Great Britain" },
        { "gd", "Grenada" },
        { "ge", "Georgia" },
        { "gf", "French Guyana" },
        { "gh", "Ghana" },
        { "gi", "Gibraltar" },
        { "gl", "Greenland" },
        { "gm", "Gambia" },
        { "gn", "Guinea" },
        { "gp", "Guadeloupe (French)" },
        { "gq", "Equatorial Guinea" },
        { "gr", "Greece" },
        { "gs", "S. Georgia &amp; S. Sandwich Isls." },
        { "gt", "Guatemala" },
        { "gu", "Guam (USA)" },
        { "gw", "Guinea Bissau" },
        { "gy", "Guyana" },
        { "hk", "Hong Kong" },
        { "hm", "Heard and McDonald Islands" },
        { "hn", "Honduras" },
        { "hr", "Croatia" },
        { "ht", "Haiti" },
        { "hu", "Hungary" },
        { "id", "Indonesia" },
        { "ie", "Ireland" },
        { "il", "Israel" },
        { "in", "India" },
        { "io", "British Indian Ocean Territory" },
        { "iq", "Iraq" },
        { "ir", "Iran" },
        { "is", "Iceland" },
        { "it", "Italy" },
        { "jm", "Jamaica" },
        { "jo", "Jordan" },
        { "jp", "Japan" },
        { "ke", "Kenya" },
        { "kg", "Kyrgyz Republic (Kyrgyzstan)" },
        { "kh", "Cambodia Kingdom of" },
        { "ki", "Kiribati" },
        { "km", "Comoros" },
        { "kn", "Saint Kitts &amp; Nevis Anguilla" },
        { "kp", "North Korea" },
        { "kr", "South Korea" },
        { "kw", "Kuwait" },
        { "ky", "Cayman Islands" },
        { "kz", "Kazakhstan" },
        { "la", "Laos" },
        { "lb", "Lebanon" },
        { "lc", "Saint Lucia" },
        { "li", "Liechtenstein" },
        { "lk", "Sri Lanka" },
        { "lr", "Liberia" },
        { "ls", "Lesotho" },
        { "lt", "Lithuania" },
        { "lu", "Luxembourg" },
        { "lv", "Latvia" },
        { "ly", "Libya" },
        { "ma", "Morocco" },
        { "mc", "Monaco" },
        { "md", "Moldavia" },
        { "me", "Montenegro" },
        { "mg", "Madagascar" },
        { "mh", "Marshall Islands" },
        { "mk", "Macedonia" },
        { "ml", "Mali" },
        { "mm", "Myanmar" },
        { "mn", "Mongolia" },
        { "mo", "Macau" },
        { "mp", "Northern Mariana Islands" },
        { "mq", "Martinique (French)" },
        { "mr", "Mauritania" },
        { "ms", "Montserrat" },
        { "mt", "Malta" },
        { "mu", "Mauritius" },
        { "mv", "Maldives" },
        { "mw", "Malawi" },
        { "mx", "Mexico" },
        { "my", "Malaysia" },
        { "mz", "Mozambique" },
        { "na", "Namibia" },
        { "nc", "New Caledonia (French)" },
        { "ne", "Niger" },
        { "nf", "Norfolk Island" },
        { "ng", "Nigeria" },
        { "ni", "Nicaragua" },
        { "nl", "Netherlands" },
        { "no", "Norway" },
        { "np", "Nepal" },
        { "nr", "Nauru" },
        { "nt", "Neutral Zone" },
        { "nu", "Niue" },
        { "nz", "New Zealand" },
        { "om", "Oman" },
        { "pa", "Panama" },
        { "pe", "Peru" },
        { "pf", "Polynesia (French)" },
        { "pg", "Papua New Guinea" },
        { "ph", "Philippines" },
        { "pk", "Pakistan" },
        { "pl", "Poland" },
        { "pm", "Saint Pierre and Miquelon" },
        { "pn", "Pitcairn Island" },
        { "pr", "Puerto Rico" },
        { "pt", "Portugal" },
        { "pw", "Palau" },
        { "py", "Paraguay" },
        { "qa", "Qatar" },
        { "re", "Reunion (French)" },
        { "ro", "Romania" },
        { "rs", "Serbia" },
        { "ru", "Russian Federation" },
        { "rw", "Rwanda" },
        { "sa", "Saudi Arabia" },
        { "sb", "Solomon Islands" },
        { "sc", "Seychelles" },
        { "sd", "Sudan" },
        { "se", "Sweden" },
        { "sg", "Singapore" },
        { "sh", "Saint Helena" },
        { "si", "Slovenia" },
        { "sj", "Svalbard and Jan Mayen Islands" },
        { "sk", "Slovak Republic" },
        { "sl", "Sierra Leone" },
        { "sm", "San Marino" },
        { "sn", "Senegal" },
        { "so", "Somalia" },
        { "sr", "Suriname" },
        { "st", "Saint Tome (Sao Tome) and Principe" },
        { "sv", "El Salvador" },
        { "sy", "Syria" },
        { "sz", "Swaziland" },
        { "tc", "Turks and Caicos Islands" },
        { "td", "Chad" },
        { "tf", "French Southern Territories" },
        { "tg", "Togo" },
        { "th", "Thailand" },
        { "tj", "Tadjikistan" },
        { "tk", "Tokelau" },
        { "tm", "Turkmenistan" },
        { "tn", "Tunisia" },
        { "to", "Tonga" },
        { "tp", "East Timor" },
        { "tr", "Turkey" },
        { "tt", "Trinidad and Tobago" },
        { "tv", "Tuvalu" },
        { "tw", "Taiwan" },
        { "tz", "Tanzania" },
        { "ua", "Ukraine" },
        { "ug", "Uganda" },
        { "uk", "United Kingdom" },
        { "um", "USA Minor Outlying Islands" },
        { "us", "United States" },
        { "uy", "Uruguay" },
        { "uz", "Uzbekistan" },
        { "va", "Holy See (Vatican City State)" },
        { "vc", "Saint Vincent &amp; Grenadines" },
        { "ve", "Venezuela" },
        { "vg", "British Virgin Islands" },
        { "vi", "Virgin Islands (USA)" },
        { "vn", "Vietnam" },
        { "vu", "Vanuatu" },
        { "wf", "Wallis and Futuna Islands" },
        { "ws", "Samoa" },
        { "ye", "Yemen" },
        { "yt", "Mayotte" },
        { "za", "South Africa" },
        { "zm", "Zambia" },
        { "zw", "Zimbabwe" },
    };
    // Names are read as Latin-1, one byte per character. A name with multi-byte UTF-8 characters
    // would need the conversion used for the languages below.
    for (const auto& row : rows)
        countryMap.insert(QLatin1String(row[0]), QLatin1String(row[1]));
}

QStringList Utility::getCountryList()
{
    initializeCountries();
    QStringList names = countryMap.values();
    // The values arrive in code order, Andorra before the United Arab Emirates, and are put in
    // name order here, so Afghanistan comes first. The comparison goes by character value and not
    // by the rules of the user's language.
    std::sort(names.begin(), names.end());
    return names;
}

// Searches the map backwards, from name to code: "Portugal" gives "pt". The name must match
// exactly, letter case included, and an unknown one gives a null string. The walk passes over the
// entries one by one, as there is no reverse map for countries.
QString Utility::getCountryLocale(const QString& countryName)
{
    for (auto it = countryMap.constBegin(); it != countryMap.constEnd(); ++it) {
        if (it.value() == countryName)
            return it.key();
    }
    return QString();
}

// Keys are lower case, so "de" gives "Germany" while "DE" gives an empty string. Looking up an
// unknown code does not add it to the map.
QString Utility::getCountryValue(const QString& countryCode) { return countryMap.value(countryCode); }

// Needs no flag against a second run: the same pairs are inserted again and both maps end up
// unchanged.
void Utility::initializeLanguages()
{
    // These codes are separate from the country codes, even where the letters agree: "sv" is
    // Svenska here but El Salvador in countryMap, so a code must be looked up in the map it
    // belongs to.
    static const char* const rows[][2] = {
        { "sv", "Svenska" },
        { "en", "English" },
        { "da", "Dansk" },
        { "de", "Deutsch" },
        { "pt", "Português" },
        { "cs", "Ceština" },
        { "no", "Norsk - Bokmål" },
        { "es", "Español" },
        { "fr", "Français" },
        { "it", "Italiano" },
        { "fi", "Suomi" },
        { "ja", "日本語" },
        { "ko", "한국의" },
        { "zh", "中文" },
        { "tw", "正體字" },
    };
    // The names hold accented and East Asian characters, so they have to be decoded as UTF-8.
    for (const auto& row : rows)
        languageMap.insert(QString::fromUtf8(row[0]), QString::fromUtf8(row[1]));
    // Turning the table round relies on each name being used once; with two equal names only the
    // later code in key order would remain.
    for (auto it = languageMap.constBegin(); it != languageMap.constEnd(); ++it)
        languageCodeMap.insert(it.value(), it.key());
}

QString Utility::getLanguageName(QString code) { return languageMap.value(code); }

// Expects the name as listed, in its own language: "Deutsch" gives "de", while "German" gives an
// empty string.
QString Utility::getLanguageCode(QString name) { return languageCodeMap.value(name); }
