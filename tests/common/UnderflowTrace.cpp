// Preloaded into a program that plays through libpulse (LD_PRELOAD), this library writes
// a line to the file SONOREL_UNDERFLOW_TRACE names for every playback stream connected
// and for every underflow the server reports on such a stream, without the program's
// help, and passes each report on to a callback the program installed itself:
//
//   connect <monotonic ns>
//   underflow <monotonic ns> <write index in bytes where the stream ran dry>
//
// A stream runs dry at its end once it has played everything; an underflow at an index
// before the end of what the program wrote means a gap in the sound.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <pulse/stream.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

extern "C" {

typedef int (*TConnect)(pa_stream*, const char*, const pa_buffer_attr*, pa_stream_flags_t, const pa_cvolume*,
                        pa_stream*);
typedef void (*TSetCallback)(pa_stream*, pa_stream_notify_cb_t, void*);

// The program's own underflow callbacks, by stream.
enum { Slots = 32 };
static struct {
    pa_stream* Stream;
    pa_stream_notify_cb_t Callback;
    void* UserData;
} Installed[Slots];
static pthread_mutex_t Lock = PTHREAD_MUTEX_INITIALIZER;

static long long Now(void)
{
    struct timespec Time;
    clock_gettime(CLOCK_MONOTONIC, &Time);
    return (long long)Time.tv_sec * 1000000000LL + Time.tv_nsec;
}

static void Write(const char* Line)
{
    const char* Path = getenv("SONOREL_UNDERFLOW_TRACE");
    if (Path == NULL)
        return;
    const int File = open(Path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (File < 0)
        return;
    const ssize_t Written = write(File, Line, strlen(Line));
    (void)Written;
    close(File);
}

static TSetCallback RealSetCallback(void) { return (TSetCallback)dlsym(RTLD_NEXT, "pa_stream_set_underflow_callback"); }

static void Underflow(pa_stream* Stream, void* UserData)
{
    (void)UserData;
    char Line[96];
    snprintf(Line, sizeof Line, "underflow %lld %lld\n", Now(), (long long)pa_stream_get_underflow_index(Stream));
    Write(Line);
    pa_stream_notify_cb_t Callback = NULL;
    void* Data = NULL;
    pthread_mutex_lock(&Lock);
    for (int I = 0; I < Slots; ++I)
        if (Installed[I].Stream == Stream) {
            Callback = Installed[I].Callback;
            Data = Installed[I].UserData;
        }
    pthread_mutex_unlock(&Lock);
    if (Callback != NULL)
        Callback(Stream, Data);
}

void pa_stream_set_underflow_callback(pa_stream* Stream, pa_stream_notify_cb_t Callback, void* UserData)
{
    pthread_mutex_lock(&Lock);
    int Free = -1;
    int Found = -1;
    for (int I = 0; I < Slots; ++I) {
        if (Installed[I].Stream == Stream)
            Found = I;
        if (Installed[I].Stream == NULL && Free < 0)
            Free = I;
    }
    const int Slot = Found >= 0 ? Found : Free;
    if (Slot >= 0) {
        Installed[Slot].Stream = Callback != NULL ? Stream : NULL;
        Installed[Slot].Callback = Callback;
        Installed[Slot].UserData = UserData;
    }
    pthread_mutex_unlock(&Lock);
    RealSetCallback()(Stream, Underflow, NULL);
}

int pa_stream_connect_playback(pa_stream* Stream, const char* Device, const pa_buffer_attr* Attr,
                               pa_stream_flags_t Flags, const pa_cvolume* Volume, pa_stream* SyncStream)
{
    char Line[64];
    snprintf(Line, sizeof Line, "connect %lld\n", Now());
    Write(Line);
    RealSetCallback()(Stream, Underflow, NULL);
    return ((TConnect)dlsym(RTLD_NEXT, "pa_stream_connect_playback"))(Stream, Device, Attr, Flags, Volume,
                                                                       SyncStream);
}

} // extern "C"
