#include "app/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TRegularFileRead Unreadable(const QString& Reason) { return {TRegularFileRead::Unreadable, {}, Reason}; }

// The system's words for an error number ("No space left on device").
QString SystemReason(int Error) { return qt_error_string(Error); }

// The file a symbolic link at Path leads to, through links to links; Path itself when it
// is no link or the chain does not end.
QString LinkTarget(const QString& Path)
{
    QFileInfo Info(Path);
    for (int Depth = 0; Depth < 40 && Info.isSymLink(); ++Depth) {
        Info.setFile(Info.symLinkTarget());
        if (!Info.isSymLink())
            return Info.filePath();
    }
    return Path;
}

// The six random ASCII letters after "<name>." of a new file: small and capital ones, a
// capital past the first, so that a suffix a person chose ("backup", "Backup", "OLDONE")
// is never taken for one. Of QSaveFile's random names 3 in 64 do not pass and are kept.
constexpr qsizetype SuffixSize = 6;

bool IsReplacementSuffix(const QByteArray& Suffix)
{
    if (Suffix.size() != SuffixSize)
        return false;
    bool Lower = false;
    bool UpperAfterFirst = false;
    for (qsizetype Index = 0; Index < Suffix.size(); ++Index) {
        const char Letter = Suffix[Index];
        if (Letter >= 'a' && Letter <= 'z')
            Lower = true;
        else if (Letter >= 'A' && Letter <= 'Z')
            UpperAfterFirst = UpperAfterFirst || Index > 0;
        else
            return false;
    }
    return Lower && UpperAfterFirst;
}

QByteArray ReplacementSuffix()
{
    QByteArray Suffix;
    while (!IsReplacementSuffix(Suffix)) {
        Suffix.clear();
        for (qsizetype Index = 0; Index < SuffixSize; ++Index) {
            const int Letter = static_cast<int>(QRandomGenerator::global()->bounded(52));
            Suffix += static_cast<char>(Letter < 26 ? 'A' + Letter : 'a' + Letter - 26);
        }
    }
    return Suffix;
}

bool WriteAll(int Descriptor, const QByteArray& Bytes)
{
    qsizetype Done = 0;
    while (Done < Bytes.size()) {
        const ssize_t Count = ::write(Descriptor, Bytes.constData() + Done, static_cast<size_t>(Bytes.size() - Done));
        if (Count < 0 && errno == EINTR)
            continue;
        if (Count <= 0) {
            if (Count == 0)
                errno = ENOSPC;
            return false;
        }
        Done += Count;
    }
    return true;
}

} // namespace

TRegularFileRead ReadRegularFile(const QString& Path)
{
    TRegularBytes File = ReadRegularBytes(QFile::encodeName(Path).toStdString());
    switch (File.State) {
    case TRegularBytes::Missing:
        return {};
    case TRegularBytes::Read:
        return {TRegularFileRead::Read, QByteArray::fromStdString(File.Bytes), {}};
    case TRegularBytes::Unreadable:
        break;
    }
    switch (File.Why) {
    case TRegularBytes::NotRegular:
        return Unreadable(File.Directory ? SystemReason(EISDIR) : QStringLiteral("Not a regular file"));
    case TRegularBytes::TooLarge:
        return Unreadable(QStringLiteral("File too large (over 1 MiB)"));
    case TRegularBytes::SystemError:
        break;
    }
    return Unreadable(SystemReason(File.Error));
}

QString MakeFolders(const QString& Folder)
{
    const QByteArray Name = QFile::encodeName(Folder);
    // Each folder from the top down; those that exist already are passed.
    qsizetype Slash = 0;
    do {
        Slash = Name.indexOf('/', Slash + 1);
        const QByteArray Part = Slash < 0 ? Name : Name.left(Slash);
        if (::mkdir(Part.constData(), 0777) != 0 && errno != EEXIST)
            return SystemReason(errno);
    } while (Slash >= 0);
    struct stat Status { };
    if (::stat(Name.constData(), &Status) != 0)
        return SystemReason(errno);
    return S_ISDIR(Status.st_mode) ? QString() : SystemReason(ENOTDIR);
}

QString ReplaceRegularFile(const QString& Path, const QByteArray& Bytes)
{
    if (Bytes.size() > MaxRegularFileSize)
        return QStringLiteral("File would grow too large (over 1 MiB)");
    const QByteArray Target = QFile::encodeName(LinkTarget(Path));
    struct stat Old { };
    const bool Exists = ::stat(Target.constData(), &Old) == 0;
    // Readable by the owner alone until it has the old file's permissions.
    const mode_t Mode = Exists ? 0600 : 0666;
    QByteArray Temporary;
    int Descriptor = -1;
    for (int Attempt = 0; Attempt < 100 && Descriptor < 0; ++Attempt) {
        Temporary = Target + '.' + ReplacementSuffix();
        Descriptor = ::open(Temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, Mode);
        if (Descriptor < 0 && errno != EEXIST)
            return SystemReason(errno);
    }
    if (Descriptor < 0)
        return SystemReason(EEXIST);
    const auto Fail = [&](int Error) {
        if (Descriptor >= 0)
            ::close(Descriptor);
        ::unlink(Temporary.constData());
        return SystemReason(Error);
    };
    if (!WriteAll(Descriptor, Bytes))
        return Fail(errno);
    if (Exists && ::fchmod(Descriptor, Old.st_mode & 07777) != 0)
        return Fail(errno);
    if (::fsync(Descriptor) != 0)
        return Fail(errno);
    const int Closed = ::close(Descriptor);
    Descriptor = -1;
    if (Closed != 0)
        return Fail(errno);
    if (::rename(Temporary.constData(), Target.constData()) != 0)
        return Fail(errno);
    return {};
}

void RemoveAbandonedReplacements(const QString& Path, qint64 OlderThanMs)
{
    const QFileInfo Target(LinkTarget(Path));
    const QByteArray Prefix = QFile::encodeName(Target.fileName()) + '.';
    DIR* Folder = ::opendir(QFile::encodeName(Target.path()).constData());
    if (Folder == nullptr)
        return;
    timespec Now{};
    ::clock_gettime(CLOCK_REALTIME, &Now);
    const qint64 NowMs = qint64(Now.tv_sec) * 1000 + Now.tv_nsec / 1000000;
    while (const dirent* Entry = ::readdir(Folder)) {
        const QByteArray Name(Entry->d_name);
        if (!Name.startsWith(Prefix) || !IsReplacementSuffix(Name.mid(Prefix.size())))
            continue;
        // The entry itself: a link is never followed, nor removed.
        struct stat Status { };
        if (::fstatat(::dirfd(Folder), Entry->d_name, &Status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(Status.st_mode))
            continue;
        const qint64 ModifiedMs = qint64(Status.st_mtim.tv_sec) * 1000 + Status.st_mtim.tv_nsec / 1000000;
        if (NowMs - ModifiedMs > OlderThanMs)
            ::unlinkat(::dirfd(Folder), Entry->d_name, 0);
    }
    ::closedir(Folder);
}
