/*
 * Turns the password store's callback operations into calls that return their answer. Each
 * function hands await() a lambda that starts the operation with the callback it is given, and
 * await() runs the event loop until that callback has fired or the time is up.
 */
#include "tests/common/passwordsteps.h"

#include <QtTest>

#include <memory>
#include <optional>

namespace passwordsteps {

namespace {

    PasswordStore::Answer await(const std::function<void(PasswordStore::Done)>& start)
    {
        // Shared, so that an answer coming after the wait gave up writes into something that still exists.
        auto answer = std::make_shared<std::optional<PasswordStore::Answer>>();
        start([answer](const PasswordStore::Answer& got) { *answer = got; });
        // The condition is tested before any waiting, so a store that answers within the call
        // itself costs no delay.
        if (!QTest::qWaitFor([&] { return answer->has_value(); }, 30000)) {
            PasswordStore::Answer none;
            none.detail = QStringLiteral("no answer in the test");
            return none;
        }
        return **answer;
    }

}

PasswordStore::Answer store(PasswordStore& store, const QString& user, const QString& password)
{
    return await([&](PasswordStore::Done done) { store.storePassword(user, password, done); });
}

PasswordStore::Answer replace(PasswordStore& store, const QString& user, const QString& password)
{
    return await([&](PasswordStore::Done done) { store.replacePassword(user, password, done); });
}

QString lookup(PasswordStore& store, const QString& user, PasswordStore::Answer* answer)
{
    const PasswordStore::Answer got = await([&](PasswordStore::Done done) {
        // The first argument is dropped to fit await()'s callback; done is copied because the
        // answer may come after this lambda has returned.
        store.lookupPassword(user, [done](const QString&, const PasswordStore::Answer& a) { done(a); });
    });
    if (answer)
        *answer = got;
    // An empty result can mean a failure or an empty password; only the answer passed out tells
    // them apart.
    return got.status == PasswordBackend::Ok ? QString::fromUtf8(got.data) : QString();
}

PasswordStore::Answer remove(PasswordStore& store, const QString& user)
{
    return await([&](PasswordStore::Done done) { store.removePassword(user, done); });
}

}
