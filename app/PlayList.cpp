#include "app/PlayList.h"

#include <QCollatorSortKey>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <numeric>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// A folder whose last change is more recent than this when it is listed may change
// again within the same tick of the file system's clock, unseen; it is listed again at
// each use until it has been quiet this long.
constexpr std::time_t QuietSeconds = 2;

bool EndsInAud(const char* Name, std::size_t Length)
{
    if (Length < 4)
        return false;
    const char* Tail = Name + Length - 4;
    return Tail[0] == '.' && (Tail[1] | 0x20) == 'a' && (Tail[2] | 0x20) == 'u' && (Tail[3] | 0x20) == 'd';
}

QByteArray FolderOf(const QByteArray& Path)
{
    const qsizetype Slash = Path.lastIndexOf('/');
    if (Slash < 0)
        return QByteArrayLiteral(".");
    return Slash == 0 ? QByteArrayLiteral("/") : Path.left(Slash);
}

QByteArray NameOf(const QByteArray& Path) { return Path.mid(Path.lastIndexOf('/') + 1); }

// Name in the folder of Path, written as Path writes its folder.
QByteArray Beside(const QByteArray& Path, const QByteArray& Name)
{
    return Path.left(Path.lastIndexOf('/') + 1) + Name;
}

bool SameTime(const timespec& Left, const timespec& Right)
{
    return Left.tv_sec == Right.tv_sec && Left.tv_nsec == Right.tv_nsec;
}

} // namespace

QByteArrayList SoundFilesOf(const QByteArray& Folder)
{
    QByteArrayList Names;
    DIR* Directory = ::opendir(Folder.constData());
    if (Directory == nullptr)
        return Names;
    while (const dirent* Entry = ::readdir(Directory)) {
        const std::size_t Length = std::strlen(Entry->d_name);
        if (Entry->d_name[0] == '.' || !EndsInAud(Entry->d_name, Length))
            continue;
        bool Regular = Entry->d_type == DT_REG;
        // A link, or a file system that does not say: asked of the file itself. A fifo
        // or a device is never offered: opening one could wait forever.
        if (Entry->d_type == DT_LNK || Entry->d_type == DT_UNKNOWN) {
            struct stat Status { };
            const QByteArray Path = Folder + '/' + QByteArray(Entry->d_name, static_cast<qsizetype>(Length));
            Regular = ::stat(Path.constData(), &Status) == 0 && S_ISREG(Status.st_mode);
        }
        if (Regular)
            Names << QByteArray(Entry->d_name, static_cast<qsizetype>(Length));
    }
    ::closedir(Directory);
    return Names;
}

namespace {

// The user's language's order; under the C locale, which compares code points only and
// knows no numbers, the order common to most languages.
QLocale CollationLocale()
{
    const QLocale Locale;
    return Locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : Locale;
}

} // namespace

TPlayList::TPlayList()
    : FCollator(CollationLocale())
{
    FCollator.setNumericMode(true);
    FCollator.setCaseSensitivity(Qt::CaseInsensitive);
}

void TPlayList::SetSingle(const QByteArray& Path)
{
    FFiles.clear();
    FIndex = -1;
    FPath = Path;
    FWalked = false;
}

void TPlayList::SetFiles(const QByteArrayList& Paths)
{
    if (Paths.size() <= 1) {
        SetSingle(Paths.value(0));
        return;
    }
    FFiles = Paths;
    FIndex = -1;
    FPath.clear();
    FWalked = false;
}

QByteArray TPlayList::Current() const
{
    if (IsList())
        return FFiles.value(FIndex);
    return FPath;
}

QByteArray TPlayList::Neighbour(int Direction) const
{
    if (IsList()) {
        const qsizetype Index = FIndex + Direction;
        return Index >= 0 && Index < FFiles.size() ? FFiles[Index] : QByteArray();
    }
    if (FPath.isEmpty())
        return {};
    const QByteArrayList& Names = Listing();
    const QByteArray Name = NameOf(FPath);
    const qsizetype At = LowerBound(Names, Name);
    const bool Listed = At < Names.size() && Names[At] == Name;
    const qsizetype Index = Direction > 0 ? (Listed ? At + 1 : At) : At - 1;
    return Index >= 0 && Index < Names.size() ? Beside(FPath, Names[Index]) : QByteArray();
}

QByteArray TPlayList::Step(int Direction)
{
    const QByteArray Next = Neighbour(Direction);
    if (Next.isEmpty())
        return {};
    if (IsList()) {
        FIndex += Direction;
    } else {
        FPath = Next;
        FWalked = true;
    }
    return Next;
}

void TPlayList::SetCursor(const TCursor& Cursor)
{
    FPath = Cursor.Path;
    FIndex = Cursor.Index;
    FWalked = Cursor.Walked;
}

TPlayList::TPlace TPlayList::Place() const
{
    if (IsList())
        return {FIndex + 1, FFiles.size()};
    if (!FWalked)
        return {};
    const QByteArrayList& Names = Listing();
    const QByteArray Name = NameOf(FPath);
    const qsizetype At = LowerBound(Names, Name);
    const bool Listed = At < Names.size() && Names[At] == Name;
    return {Listed ? At + 1 : 0, Names.size()};
}

bool TPlayList::Before(const QByteArray& Left, const QByteArray& Right) const
{
    const int Order = FCollator.compare(QFile::decodeName(Left), QFile::decodeName(Right));
    // Names the collator takes as equal ("A.aud", "a.aud") keep an order of their own.
    return Order != 0 ? Order < 0 : Left < Right;
}

qsizetype TPlayList::LowerBound(const QByteArrayList& Names, const QByteArray& Name) const
{
    const auto At
        = std::lower_bound(Names.cbegin(), Names.cend(), Name,
                           [this](const QByteArray& Left, const QByteArray& Right) { return Before(Left, Right); });
    return At - Names.cbegin();
}

const QByteArrayList& TPlayList::Listing() const
{
    const QByteArray Folder = FolderOf(FPath);
    struct stat Status { };
    const bool Known = ::stat(Folder.constData(), &Status) == 0;
    if (Known && FListingSure && Folder == FListedFolder && SameTime(Status.st_mtim, FListedChange))
        return FListing;

    timespec Now{};
    ::clock_gettime(CLOCK_REALTIME, &Now);
    QByteArrayList Names = SoundFilesOf(Folder);
    // Sorted by keys made once per name: a huge folder costs one key each, not one
    // comparison of two names at every step of the sort.
    std::vector<QCollatorSortKey> Keys;
    Keys.reserve(static_cast<std::size_t>(Names.size()));
    for (const QByteArray& Name : Names)
        Keys.push_back(FCollator.sortKey(QFile::decodeName(Name)));
    std::vector<qsizetype> Order(static_cast<std::size_t>(Names.size()));
    std::iota(Order.begin(), Order.end(), qsizetype{0});
    std::sort(Order.begin(), Order.end(), [&](qsizetype Left, qsizetype Right) {
        const int Compared = Keys[static_cast<std::size_t>(Left)].compare(Keys[static_cast<std::size_t>(Right)]);
        return Compared != 0 ? Compared < 0 : Names[Left] < Names[Right];
    });
    FListing.clear();
    FListing.reserve(Names.size());
    for (const qsizetype Index : Order)
        FListing << Names[Index];
    FListedFolder = Folder;
    FListedChange = Known ? Status.st_mtim : timespec{};
    FListingSure = Known && Status.st_mtim.tv_sec + QuietSeconds < Now.tv_sec;
    return FListing;
}
