/*
 * Passes what D-Bus clients read, write and call on the two interfaces to one TMprisService,
 * answering only a few fixed values itself. Both adaptors are children of that service, so Qt
 * deletes them with it and FService stays valid for their lifetime. Reads return the service's
 * present values, while the transport calls come back once the service has queued them, before the
 * player has acted.
 */
#include "app/MprisAdaptors.h"

#include "app/MprisService.h"

// The parent must be the service: Qt finds an object's adaptors among its children when the object
// is registered.
TMprisRootAdaptor::TMprisRootAdaptor(TMprisService* Service)
    : QDBusAbstractAdaptor(Service)
    , FService(Service)
{
}

QString TMprisRootAdaptor::Identity() const { return QStringLiteral("Sonorel"); }

// The menu entry sonorel.desktop, without its suffix.
QString TMprisRootAdaptor::DesktopEntry() const { return QStringLiteral("sonorel"); }

// Matches OpenUri, which takes local files only.
QStringList TMprisRootAdaptor::SupportedUriSchemes() const { return {QStringLiteral("file")}; }

QStringList TMprisRootAdaptor::SupportedMimeTypes() const { return {QStringLiteral("audio/x-westwood-aud")}; }

void TMprisRootAdaptor::Raise() { FService->Raise(); }

void TMprisRootAdaptor::Quit() { FService->Quit(); }

TMprisPlayerAdaptor::TMprisPlayerAdaptor(TMprisService* Service)
    : QDBusAbstractAdaptor(Service)
    , FService(Service)
{
}

QString TMprisPlayerAdaptor::PlaybackStatus() const { return FService->PlaybackStatus(); }

QString TMprisPlayerAdaptor::LoopStatus() const { return FService->LoopStatus(); }

void TMprisPlayerAdaptor::SetLoopStatus(const QString& Status) { FService->SetLoopStatus(Status); }

QVariantMap TMprisPlayerAdaptor::Metadata() const { return FService->Metadata(); }

qlonglong TMprisPlayerAdaptor::Position() const { return FService->Position(); }

bool TMprisPlayerAdaptor::CanPlay() const { return FService->CanPlay(); }

bool TMprisPlayerAdaptor::CanPause() const { return FService->CanPause(); }

bool TMprisPlayerAdaptor::CanSeek() const { return FService->CanSeek(); }

void TMprisPlayerAdaptor::Seek(qlonglong Offset) { FService->Seek(Offset); }

void TMprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position)
{
    FService->SetPosition(TrackId, Position);
}

// A write never changes what Rate reads back, which stays 1.0; the service acts on 0 alone.
void TMprisPlayerAdaptor::SetRate(double Rate) { FService->SetRate(Rate); }

void TMprisPlayerAdaptor::Pause() { FService->Pause(); }

void TMprisPlayerAdaptor::PlayPause() { FService->PlayPause(); }

void TMprisPlayerAdaptor::Stop() { FService->Stop(); }

void TMprisPlayerAdaptor::Play() { FService->Play(); }

void TMprisPlayerAdaptor::OpenUri(const QString& Uri) { FService->OpenUri(Uri); }

bool TMprisPlayerAdaptor::CanGoNext() const { return FService->CanGoNext(); }

bool TMprisPlayerAdaptor::CanGoPrevious() const { return FService->CanGoPrevious(); }

void TMprisPlayerAdaptor::Next() { FService->Next(); }

void TMprisPlayerAdaptor::Previous() { FService->Previous(); }
