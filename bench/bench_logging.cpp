// 100 000 debug lines through the message handler, with "debug" off (standard
// output only) and on (standard output and the day file), beside the shell
// writing the same number of lines to a file.
#include "app/logging.h"
#include "bench/benchsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv) {
  QTemporaryDir home;
  qputenv("HOME", QFile::encodeName(home.path()));
  QStandardPaths::setTestModeEnabled(true);
  QCoreApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("VellumoBench"));
  QCoreApplication::setApplicationName(QStringLiteral("Logging"));
  QDir().mkpath(logFolderPath());
  const int lines = 100000;
  const int runs = 3;
  // Standard output is the terminal's business; measure the handler, not the
  // terminal.
  std::FILE *report = fdopen(dup(fileno(stdout)), "w");
  if (!std::freopen("/dev/null", "w", stdout))
    return 1;

  qInstallMessageHandler(myMessageOutput);
  for (const char *debug : {"false", "true"}) {
    QSettings().setValue(QStringLiteral("debug"), QString::fromLatin1(debug));
    QSettings().sync();
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
      times.push_back(benchsupport::seconds([&] {
        for (int i = 0; i < lines; ++i)
          qDebug("SyncAnalyzer::Analyze folder/file-%d.txt", i);
      }));
    }
    std::fprintf(report, "debug=%s: %d lines, median of %d runs %.3f s\n",
                 debug, lines, runs, benchsupport::median(times));
  }
  qInstallMessageHandler(nullptr);
  std::vector<double> shell;
  for (int run = 0; run < runs; ++run)
    shell.push_back(benchsupport::timeShell(
        QStringLiteral("i=0; while [ $i -lt %1 ]; do echo \"line $i\" >> "
                       "%2/shell.txt; i=$((i+1)); done")
            .arg(lines)
            .arg(home.path())));
  std::fprintf(report, "shell, one append per line: median %.3f s\n",
               benchsupport::median(shell));
  std::fclose(report);
  return 0;
}
