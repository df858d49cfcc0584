#include "app/AppLog.h"

// Messages of every level are off until QT_LOGGING_RULES turns them on.
Q_LOGGING_CATEGORY(AppLog, "sonorel.app", QtFatalMsg)
