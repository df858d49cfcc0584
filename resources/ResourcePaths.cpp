/*
 * Maps each picture to its Qt resource path; the leading ":/" makes Qt look among its registered
 * resources, not on disk.
 */
#include "resources/ResourcePaths.h"

namespace SonorelResources {
QString IconSvg() { return QStringLiteral(":/sonorel/icon.svg"); }
QString Icon32() { return QStringLiteral(":/sonorel/icon-32.png"); }
QString Icon16() { return QStringLiteral(":/sonorel/icon-16.png"); }
QString Paper() { return QStringLiteral(":/sonorel/paper.png"); }
QString HandCursor() { return QStringLiteral(":/sonorel/handcursor.png"); }
} // namespace SonorelResources
