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
    const std::string Folder = ProgramDirectory();
    if (Folder.empty()) {
        Error = "the program's own folder is not known";
        return nullptr;
    }
    Error.clear();
    for (const std::string& Path :
         {Folder + '/' + ModuleFolderFromProgram + '/' + ModuleName, Folder + '/' + ModuleName}) {
        void* Module = ::dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (Module == nullptr) {
            const char* Reason = ::dlerror();
            if (Error.empty() || ::access(Path.c_str(), F_OK) == 0)
                Error = Reason != nullptr ? Reason : Path;
            continue;
        }
        if (void* Entry = ::dlsym(Module, WindowMainSymbol); Entry != nullptr)
            return reinterpret_cast<TWindowMain>(Entry);
        Error = Path + ": no " + WindowMainSymbol;
        ::dlclose(Module);
    }
    return nullptr;
}
