#include <fstream>
#include <iostream>

#include "app/GameSession.hpp"
#include "app/Options.hpp"
#include "app/ScriptRunner.hpp"
#include "app/WindowRunner.hpp"
#include "platform/Log.hpp"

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
        session.scene().drawEnabled = false;
        gulpo::ScriptRunner runner(session, std::cout, std::cerr);
        return runner.Run(options.scriptFile.empty() ? std::cin : file);
    }
    gulpo::GameSession session(options);
    return gulpo::WindowRunner(session).Run();
}
