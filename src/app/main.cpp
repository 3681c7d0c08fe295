#include <fstream>
#include <iostream>

#include "app/GameSession.hpp"
#include "app/Options.hpp"
#include "app/ScriptRunner.hpp"
#include "app/WebRunner.hpp"
#include "app/WindowRunner.hpp"
#include "platform/core/Log.hpp"
#include "platform/render/Window.hpp"
#include "platform/store/FolderLock.hpp"
#include "state/GameFacts.hpp"

namespace {

// Exit code of a start refused because another game uses the same data folder.
constexpr int kFolderInUse = 3;

}  // namespace

int main(int argc, char** argv) {
    gulpo::Options options = gulpo::Options::Parse(argc, argv);
    if (options.help) {
        std::cout << gulpo::Options::Usage();
        return 0;
    }
    if (!options.error.empty()) {
        std::cerr << "gulpo: " << options.error << "\n" << gulpo::Options::Usage();
        return 2;
    }
#ifdef __EMSCRIPTEN__
    // The browser keeps the log in the console; the file stays out of the synced storage.
    options.logFile = "/tmp/gulpo.log";
    // Under Node.js (node gulpo.js --headless ...) the same build runs scripts as the native one
    // does, so the two can be compared step for step.
    if (!options.headless) return gulpo::WebRunner::Start(options) ? 0 : 1;
#endif
    // Before anything is opened: a second game on the folder must change nothing, not even the log.
    platform::FolderLock folderLock;
    switch (folderLock.Acquire(options.dataDir, gulpo::GameFacts::kLockFile)) {
        case platform::FolderLock::Result::Acquired:
            break;
        case platform::FolderLock::Result::InUse:
            std::cerr << "gulpo: the data folder " << options.dataDir
                      << " is in use by another running game; nothing was changed\n";
            if (!options.headless)
                platform::Window::ShowMessage(
                    gulpo::GameFacts::kTitle, "Gulpo već leti u drugom prozoru, brate!\nZatvori onaj pa probaj opet.");
            return kFolderInUse;
        case platform::FolderLock::Result::Failed:
            // Without the lock another game may be using the folder: two would overwrite each other.
            std::cerr << "gulpo: " << folderLock.error() << "; the data folder " << options.dataDir
                      << " cannot be claimed and may be in use by another game; nothing was changed\n";
            if (!options.headless)
                platform::Window::ShowMessage(gulpo::GameFacts::kTitle,
                                              "Gulpo ne može zauzeti svoj folder, brate!\nPogledaj " +
                                                  options.dataDir + "/" + gulpo::GameFacts::kLockFile);
            return kFolderInUse;
    }
    if (options.headless) {
        std::ifstream file;
        if (!options.scriptFile.empty()) {
            file.open(options.scriptFile);
            if (!file) {
                std::cerr << "gulpo: cannot read the script " << options.scriptFile << "\n";
                return 2;
            }
        }
        // Headless output is for programs: ordinary log lines go only to the log file.
        platform::Log::SetEcho(false);
        gulpo::GameSession session(options);
        if (!options.audioOut.empty() && !session.audio().capturing()) {
            std::cerr << "gulpo: cannot write the sound recording " << options.audioOut << "\n";
            return 2;
        }
        gulpo::ScriptRunner runner(session, std::cout, std::cerr);
        int code = runner.Run(options.scriptFile.empty() ? std::cin : file);
        if (!options.audioOut.empty() && !session.audio().StopCapture()) {
            std::cerr << "gulpo: the sound recording " << options.audioOut
                      << " could not be written completely (is the disk full?)\n";
            if (code == 0) code = 1;
        }
        return code;
    }
    gulpo::GameSession session(options);
    return gulpo::WindowRunner(session).Run();
}
