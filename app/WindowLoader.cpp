#include "app/CommandLine.h"
#include "app/WindowEntry.h"

#include <dlfcn.h>
#include <unistd.h>

namespace {

// The module's file name, and its folder as the installation lays it out, relative to
// the program's (configured by the build: "../lib/<multiarch>/sonorel" under /usr).
constexpr const char* ModuleName = "sonorel-window.so";
constexpr const char* ModuleFolderFromProgram = SONOREL_WINDOW_MODULE_FOLDER;

} // namespace

TWindowMain LoadWindowModule(std::string& Error)
{
    // Only the program's own folders are searched, never the current folder or a path
    // from the environment, so that nothing but the installed module runs as the window.
    const QByteArray Folder = ProgramDirectory();
    Error.clear();
    for (const QByteArray& Path :
         {Folder + '/' + ModuleFolderFromProgram + '/' + ModuleName, Folder + '/' + ModuleName}) {
        void* Module = ::dlopen(Path.constData(), RTLD_NOW | RTLD_LOCAL);
        if (Module == nullptr) {
            const char* Reason = ::dlerror();
            if (Error.empty() || ::access(Path.constData(), F_OK) == 0)
                Error = Reason != nullptr ? Reason : Path.toStdString();
            continue;
        }
        if (void* Entry = ::dlsym(Module, WindowMainSymbol); Entry != nullptr)
            return reinterpret_cast<TWindowMain>(Entry);
        Error = Path.toStdString() + ": no " + WindowMainSymbol;
        ::dlclose(Module);
    }
    return nullptr;
}
