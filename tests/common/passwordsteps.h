#ifndef VELLUMO_TESTS_COMMON_PASSWORDSTEPS_H
#define VELLUMO_TESTS_COMMON_PASSWORDSTEPS_H

#include "app/platform/passwordstore.h"

// One password-store operation run to its answer; a store that does not answer within 30 s gives an answer with
// the detail "no answer in the test".
namespace passwordsteps {

PasswordStore::Answer store(PasswordStore& store, const QString& user, const QString& password);
PasswordStore::Answer replace(PasswordStore& store, const QString& user, const QString& password);
QString lookup(PasswordStore& store, const QString& user, PasswordStore::Answer* answer = nullptr);
PasswordStore::Answer remove(PasswordStore& store, const QString& user);

}

#endif // VELLUMO_TESTS_COMMON_PASSWORDSTEPS_H
