// What tools/check-packages and tools/install-dependencies take for an
// installed package, read from a stand-in for dpkg-query earlier on PATH: a
// package whose triggers wait for an apt run under way is installed, one
// that is unpacked, half-done or removed is not.

#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

namespace mirtel::tools {
namespace {

namespace fs = std::filesystem;
using support::test_fixtures::contents_of;
using support::test_fixtures::TemporaryDirectory;
using support::test_fixtures::write_file;

struct Case {
    char const* status;
    bool installed;
    // A package of the base system every Debian machine has, and a program
    // it installs: what check-packages finds of the base system depends on
    // the package counting as installed.
    char const* base_package;
    char const* base_program;
};

Case const cases[] = {
    {"install ok installed", true, "coreutils", "ls"},
    {"install ok triggers-pending", true, "findutils", "find"},
    {"install ok triggers-awaited", true, "grep", "grep"},
    {"hold ok installed", true, "sed", "sed"},
    {"install ok half-configured", false, "diffutils", "cmp"},
    {"install ok unpacked", false, "gzip", "gzip"},
    {"install reinstreq half-installed", false, "tar", "tar"},
    {"deinstall ok config-files", false, "bsdutils", "logger"},
    {"unknown ok not-installed", false, "hostname", "hostname"},
};

void write_program(fs::path const& path, std::string const& text) {
    write_file(path, "#!/bin/sh\n" + text);
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

// Runs `command_line` with `stand_ins` first on PATH; its exit code.
int run_with(fs::path const& stand_ins, std::string const& command_line) {
    std::string const command = "PATH='" + stand_ins.string() + "':\"$PATH\" " + command_line;
    int const status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PackageStatus, CheckPackagesCountsABaseSystemWithTriggersPendingAsInstalled) {
    // Each base package stands in the stand-in's table with one status; the
    // tree starts each one's program and lists none of them.
    TemporaryDirectory const directory("mirtel-package-status");
    fs::path const stand_ins = directory.path() / "stand-ins";
    fs::path const tree = directory.path() / "tree";
    std::string table;
    std::string script;
    for (Case const& c : cases) {
        // ${Package} ${Status} ${Essential} ${Priority} ${Provides} ${Depends} ${Pre-Depends}
        table += std::string(c.base_package) + "\t" + c.status + "\tyes\trequired\t\t\t\n";
        script += std::string(c.base_program) + " --version\n";
    }
    write_file(stand_ins / "table", table);
    write_program(stand_ins / "dpkg-query", "cat \"$(dirname \"$0\")/table\"\n");
    write_file(tree / "tools/debian-programs", "");
    write_file(tree / "tools/run.sh", script);
    fs::path const problems = directory.path() / "problems";

    // Appended, not "..." + std::string: GCC 12 takes that for an
    // overlapping copy in optimised builds (-Wrestrict).
    std::string command = "'";
    command += MIRTEL_CHECK_PACKAGES;
    command += "' --started-programs '" + tree.string() + "' >/dev/null 2>'" + problems.string() + "'";
    int const exit_code = run_with(stand_ins, command);

    std::string const reported = contents_of(problems);
    bool any_missing = false;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.status);
        std::string const problem = "check-packages: " + std::string(c.base_program) +
                                    " is started by tools/run.sh but not named in tools/debian-programs\n";
        EXPECT_EQ(reported.find(problem) == std::string::npos, c.installed) << reported;
        any_missing = any_missing || !c.installed;
    }
    EXPECT_EQ(exit_code, any_missing ? 1 : 0) << reported;
}

TEST(PackageStatus, InstallDependenciesInstallsOnlyWhatIsNotInstalled) {
    // A tree of its own with the tool, a package list and the fonts in
    // place; stand-ins for dpkg-query (one status file a package), apt-get
    // (which writes what it was asked) and sudo.
    TemporaryDirectory const directory("mirtel-package-status");
    fs::path const stand_ins = directory.path() / "stand-ins";
    fs::path const tree = directory.path() / "tree";
    fs::create_directories(tree / "tools");
    fs::copy_file(MIRTEL_INSTALL_DEPENDENCIES, tree / "tools/install-dependencies");
    for (char const* font : {"AtkinsonHyperlegible_400Regular.ttf", "AtkinsonHyperlegible_700Bold.ttf", "LICENSE_FONT"})
        write_file(tree / "third_party/atkinson-hyperlegible" / font, "");
    std::string listed;
    std::string expected_installs;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::string const package = "package-" + std::to_string(i);
        listed += package + "\n";
        write_file(stand_ins / "status" / package, cases[i].status);
        if (!cases[i].installed)
            expected_installs += " " + package;
    }
    listed += "package-unknown\n";
    expected_installs += " package-unknown";
    write_file(tree / "tools/debian-packages", listed);
    // dpkg-query -W -f='${Status}' PACKAGE; an unknown package is an error.
    write_program(stand_ins / "dpkg-query", "for last; do :; done\n"
                                            "cat \"$(dirname \"$0\")/status/$last\" 2>/dev/null || exit 1\n");
    write_program(stand_ins / "apt-get", "echo \"$*\" >>\"$(dirname \"$0\")/apt-get.log\"\n");
    write_program(stand_ins / "sudo", "exec \"$@\"\n");

    std::string command = "'";
    command += (tree / "tools/install-dependencies").string();
    command += "' >/dev/null";
    int const exit_code = run_with(stand_ins, command);

    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(contents_of(stand_ins / "apt-get.log"),
              "update\ninstall -y --no-install-recommends" + expected_installs + "\n");
}

} // namespace
} // namespace mirtel::tools
