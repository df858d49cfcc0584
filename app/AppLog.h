#pragma once

#include <QLoggingCategory>

// The program's own log, category "sonorel.app": the files loaded, the changes of the
// playback state and every message shown to the user. Off by default; on with, for
// example, QT_LOGGING_RULES="sonorel.app=true".
Q_DECLARE_LOGGING_CATEGORY(AppLog)
