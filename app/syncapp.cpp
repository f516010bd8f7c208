/*
 * Passes construction and events straight on to its base classes.
 */
#include "app/syncapp.h"

SyncApp::SyncApp(int& argc, char** argv, QString key)
    : SingleApplication(argc, argv, key)
{
}

bool SyncApp::event(QEvent* event) { return QApplication::event(event); }
