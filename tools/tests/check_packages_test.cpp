// tools/check-packages on small trees of its own: the programs it finds
// started, and its verdict on them. None of the programs named here need
// exist: what a tree starts is read from the tree alone.

#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace mirtel::tools {
namespace {

namespace fs = std::filesystem;
using support::test_fixtures::contents_of;
using support::test_fixtures::TemporaryDirectory;
using support::test_fixtures::write_file;

// Runs the package checker as a separate process on made-up source trees and compares what it
// reports with tables of expected results. A case gives its files as path and text; check() writes
// them into a temporary directory with a list of known programs, runs the tool through the shell
// with its two output streams sent to files, and parses those into an Outcome. The first test puts
// its whole table into one tree and looks up each file's programs, while the second gives each
// case its own tree and compares the exit code and the complaints.
struct File {
    // Relative to the root of the tree: check() joins it with the temporary directory, and an
    // absolute path would replace that directory instead of extending it. It is also the key under
    // which the programs found are looked up, so each file of a tree needs its own path.
    std::string path;
    std::string text;
};

struct Outcome {
    // -1 means that the run did not end by exiting, for instance because a signal killed it. Real
    // exit codes are 0 to 255, so the two cannot be confused.
    int exit_code = -1;
    // For each file, the programs found started there.
    std::map<std::string, std::set<std::string>> started;
    // All of standard error, including what the shell says when it cannot start the tool, which is
    // why the second test prints it with its failures.
    std::string problems;
};

// Runs `tools/check-packages --started-programs` on a tree of `files` whose
// tools/debian-programs is `listed`.
Outcome check(std::vector<File> const& files, std::string const& listed = "") {
    // Lives until check() returns, so the output files in it can still be read after the run.
    // Everything the caller needs is copied into the Outcome.
    TemporaryDirectory const tree("mirtel-check-packages");
    // With the default of no listed programs the tool may well complain about the tree. That does
    // not matter to the first test, which looks only at what was found started.
    write_file(tree.path() / "tools/debian-programs", listed);
    for (File const& file : files)
        write_file(tree.path() / file.path, file.text);
    // Both output files lie in the root of the tree itself, and the shell creates them before it
    // starts the tool. A case must therefore not use the paths "found" or "problems" for a file of
    // its own.
    fs::path const found = tree.path() / "found";
    fs::path const problems = tree.path() / "problems";
    // The single quotes keep a path with spaces in one piece. A path that held a single quote
    // would end the quoting early, so none of them may contain one.
    std::string const command = std::string("'").append(MIRTEL_CHECK_PACKAGES) + "' --started-programs '" +
                                tree.path().string() + "' >'" + found.string() + "' 2>'" + problems.string() + "'";
    // Returns only after the shell has ended, so both output files are complete when they are read
    // below.
    int const status = std::system(command.c_str());
    Outcome outcome;
    // std::system gives a wait status, not an exit code: on Linux a tool that exits with 1 yields
    // 256, from which WEXITSTATUS takes the 1.
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.problems = contents_of(problems);
    // "program: file, file"
    std::istringstream lines(contents_of(found));
    // Turns the tool's list around, from the files of each program to the programs of each file:
    // "tool-a: x.sh, y.sh" adds tool-a to the sets of both x.sh and y.sh.
    for (std::string line; std::getline(lines, line);) {
        // The first colon ends the program's name, so a name may not contain one.
        std::string const program = line.substr(0, line.find(':'));
        std::istringstream where(line.substr(line.find(':') + 1));
        // Reading by whitespace drops the space after the colon and leaves the comma on all but
        // the last name: " x.sh, y.sh" gives "x.sh," and then "y.sh". The comma is cut off before
        // the name becomes a key. A path with a space would fall apart into two.
        for (std::string file; where >> file;)
            outcome.started[file.ends_with(',') ? file.substr(0, file.size() - 1) : file].insert(program);
    }
    return outcome;
}

// All cases share one tree and one run because some need each other's files: the sourcing script
// needs the function in tools/lib/display.sh, opener.cpp needs the default in its header, and the
// call of go() in elsewhere.cpp must not be tied to the local function in local.cpp. A function
// added to one case may thus affect another.
TEST(StartedPrograms, AreWhatEachPlaceStartsAndNoOtherWord) {
    struct Case {
        char const* name;
        File file;
        // Compared as a whole, so a program too many fails just as one too few does.
        std::set<std::string> programs;
    };
    // Names such as tool-a can recur in case after case, since results are looked up by file.
    // Shell builtins such as echo and exec are expected nowhere, but real programs such as env,
    // cat and id are. Wrappers show the finer distinction: as_root runs "$@" itself, so its
    // argument tool-c counts, while helper hands "$@" to tool-a, so print does not. Likewise
    // press("see") only adds see behind "tool-c key ".
    Case const cases[] = {
        // Shell tools: the words in command position.
        {"comments, messages and arguments start nothing",
         {"tools/words.sh", "# see above\necho \"print the X file\" see\nprintf '%s\\n' print\n"},
         {}},
        {"each command of pipelines and lists",
         {"tools/lists.sh", "tool-a | tool-b && tool-c || tool-d; tool-e & tool-f\n( tool-g )\n{ tool-h; }\n"},
         {"tool-a", "tool-b", "tool-c", "tool-d", "tool-e", "tool-f", "tool-g", "tool-h"}},
        {"substitutions run commands, also inside quotes and assignments",
         {"tools/substitutions.sh", "x=$(tool-a)\ndiff <(tool-b) <(tool-c)\ny=`tool-d`\necho \"$(tool-e "
                                    "\"$(tool-f)\")\"\nexec 3< <(exec tool-g)\n"},
         {"tool-a", "tool-b", "tool-c", "tool-d", "diff", "tool-e", "tool-f", "tool-g"}},
        {"assignments, arrays and redirections are skipped",
         {"tools/assignments.sh",
          "LANG=C tool-a >out 2>&1 <in\nlist=(see print)\npids+=($!)\nlist+=($(tool-b))\ntool-c <<<print\n"},
         {"tool-a", "tool-b", "tool-c"}},
        {"prefixes pass command position on",
         {"tools/prefixes.sh", "exec tool-a\nenv A=1 -u B tool-b\ntimeout -s KILL 10 tool-c\nnice -n 5 tool-d\n"
                               "xargs -0 -n 1 tool-e\nchrt -f 50 tool-f\nnohup tool-g\ncommand tool-h\n"
                               "command -v print >/dev/null\n"},
         {"tool-a", "env", "tool-b", "timeout", "tool-c", "nice", "tool-d", "xargs", "tool-e", "chrt", "tool-f",
          "nohup", "tool-g", "tool-h"}},
        {"keywords lead to commands",
         {"tools/keywords.sh", "if tool-a; then tool-b; elif tool-c; then :; else tool-d; fi\n"
                               "while tool-e; do tool-f; done\nuntil ! tool-g; do break; done\ntime tool-h\n"},
         {"tool-a", "tool-b", "tool-c", "tool-d", "tool-e", "tool-f", "tool-g", "tool-h"}},
        {"for lists, case patterns, conditions and arithmetic are no commands",
         {"tools/compound.sh", "for word in see print X; do tool-a \"$word\"; done\n"
                               "case \"$1\" in\n    print) tool-b ;;\n    see | X) tool-c ;;\n    (*) ;;\nesac\n"
                               "[[ -n $(tool-d) && see == X ]] && (( n += 1 )) && echo $((n + 1))\n"},
         {"tool-a", "tool-b", "tool-c", "tool-d"}},
        {"single-quoted programs of other languages and heredocs are no commands",
         {"tools/quoted.sh",
          "awk '{ print $1; system(\"see\") }' file\ncat <<EOF\nprint this\nEOF\ncat <<-'END'\n\tsee\n\tEND\ntool-a\n"},
         {"awk", "cat", "tool-a"}},
        {"functions are no programs; one that runs \"$@\" runs its arguments",
         {"tools/functions.sh",
          "helper() {\n    tool-a \"$@\"\n}\nhelper print\nfunction other { :; }\nother\n"
          "as_root() { if [[ $(id -u) -eq 0 ]]; then \"$@\"; else tool-b \"$@\"; fi; }\nas_root tool-c\n"},
         {"tool-a", "id", "tool-b", "tool-c"}},
        {"what sh -c, eval and trap are given is read as commands",
         {"tools/nested.sh", "sh -c 'tool-a | tool-b'\neval \"tool-c\"\ntrap 'tool-d' EXIT\n"},
         {"sh", "tool-a", "tool-b", "tool-c", "tool-d"}},
        {"paths and variables are programs of our own",
         {"tools/own.sh", "build/app/mirtel --demo\n./tools/other\n\"$bin/tool\" see\n\"${runner[@]}\" print\n"},
         {}},
        {"a function in a script that others source",
         {"tools/lib/display.sh", "start_display() {\n    tool-a -nolisten tcp\n}\n"},
         {"tool-a"}},
        {"is no program where the script is sourced",
         {"tools/sourcing.sh", "source tools/lib/display.sh\nstart_display\n"},
         {}},
        // Python tools: the subprocess calls.
        {"subprocess calls of a Python tool",
         {"tools/tool.py", "import os\nimport subprocess\nsubprocess.run([\"tool-a\", \"-x\"], check=True)\n"
                           "subprocess.run(\"tool-b | tool-c\", shell=True)\nos.system(\"tool-d\")\n"
                           "subprocess.run([compiler, \"-v\"])\nprint(\"see above\")\n"},
         {"tool-a", "tool-b", "tool-c", "tool-d"}},
        // C++: what reaches the calls that start processes.
        {"argument vectors, command lines and program names",
         {"libs/a/starts.cpp", R"cpp(void f() {
    start_process({"tool-a", "-x"}, environment_with({}));
    output_of("tool-b --name 'see' 2>/dev/null | tool-c");
    std::system(("DISPLAY=" + name + " tool-d search").c_str());
    popen("tool-e -window root ppm:-", "r");
    posix_spawnp(&pid, "tool-f", nullptr, nullptr, argv, environ);
    std::system(R"x(tool-g "quoted")x");
}
)cpp"},
         {"tool-a", "tool-b", "tool-c", "tool-d", "tool-e", "tool-f", "tool-g"}},
        {"comments and texts start nothing",
         {"libs/a/texts.cpp", R"cpp(// see above
std::string const message = "print the X report";
void f() { std::puts("see"); log("print"); }
)cpp"},
         {}},
        {"our own executables and paths",
         {"libs/a/own.cpp", R"cpp(void f() {
    start_process({MIRTEL_EXECUTABLE, "--demo"}, {});
    execv(own_image, pointers.data());
    start_process({"/usr/lib/mirtel/helper"}, {});
    posix_spawnp(&child, argv[2], &quiet, nullptr, argv + 2, environ);
}
)cpp"},
         {}},
        {"a shell's command line in an argument vector",
         {"libs/a/shell.cpp", R"cpp(void f() { start_process({"sh", "-c", "while :; do tool-a; done"}, {}); })cpp"},
         {"sh", "tool-a"}},
        {"a wrapper that passes its parameter on",
         {"libs/a/wrapper.cpp", R"cpp(pid_t launch(std::vector<std::string> arguments) {
    return start_process(std::move(arguments), environment_with({})).value_or(-1);
}
int run_on_display(std::string const& command_line) {
    std::string const with_display = "DISPLAY=:1 " + command_line;
    return std::system(with_display.c_str());
}
void press(std::string const& key) { run_on_display("tool-c key " + key); }
void f() {
    launch({"tool-a", "--x"});
    run_on_display("tool-b mousemove 1 2");
    press("see");
}
)cpp"},
         {"tool-a", "tool-b", "tool-c"}},
        {"a function's returned list and variables with a list or a text",
         {"libs/a/values.cpp", R"cpp(namespace {
std::vector<std::string> voice(std::string_view text) { return {"tool-a", "--", std::string(text)}; }
}
void f(std::string const& path) {
    start_process(voice("see"), {});
    std::string const command = "tool-b " + path + " -format '%[pixel:p{1,2}]' info:";
    popen(command.c_str(), "r");
    std::vector<std::string> arguments{"tool-c", "1"};
    start_process(arguments, {});
}
)cpp"},
         {"tool-a", "tool-b", "tool-c"}},
        {"a default in an included header reaching a starter's first element",
         {"libs/b/opener.cpp", R"cpp(#include "b/opener_settings.h"
int open_with(std::vector<std::string> const& command) {
    std::string const& name = command.front();
    return posix_spawnp(&pid, name.c_str(), nullptr, nullptr, arguments.data(), environ);
}
void g(OpenerSettings const& settings) { open_with(settings.opener); }
)cpp"},
         {"tool-a"}},
        {"a header's texts start nothing by themselves",
         {"libs/b/include/b/opener_settings.h",
          R"cpp(struct OpenerSettings { std::vector<std::string> opener = {"tool-a"}; };)cpp"},
         {}},
        {"a wrapper in an anonymous namespace counts in its own file",
         {"libs/c/local.cpp", R"cpp(namespace {
pid_t go(std::vector<std::string> arguments) { return start_process(arguments, {}).value_or(-1); }
}
void f() { go({"tool-a"}); }
)cpp"},
         {"tool-a"}},
        {"another file's call of that name starts nothing",
         {"libs/c/elsewhere.cpp", R"cpp(void h() { go({"print"}); })cpp"},
         {}},
        {"a script the code writes",
         {"libs/c/script.cpp", R"cpp(void f() {
    std::ofstream(opener) << "#!/bin/sh\n"
                          << "echo $$ > '" << (home / "pid").string() << "'\n"
                          << "exec tool-a --dump \"$1\" > '" << page.string() << "'\n";
}
)cpp"},
         {"tool-a"}},
    };
    std::vector<File> files;
    for (Case const& c : cases)
        files.push_back(c.file);
    // One run for the whole table; its exit code and complaints are not examined here.
    Outcome const outcome = check(files);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A file that starts nothing has no entry in the map, so a missing entry is read as the
        // empty set. Cases that expect nothing would also pass if the tool failed to run; those
        // that name programs would not.
        auto const found = outcome.started.find(c.file.path);
        EXPECT_EQ(found == outcome.started.end() ? std::set<std::string>{} : found->second, c.programs) << c.file.path;
    }
}

// The verdict covers a whole tree, so here each case needs a tree and a list of its own.
TEST(StartedPrograms, PassUnlessStartedWithoutBeingListed) {
    // Words that name programs on many desktops (mailcap's print and see,
    // the X server's X) in places that start nothing, beside real starts.
    std::vector<File> const words_and_starts = {
        {"tools/install.sh", "# see above\necho \"see $log\"\nprintf 'X\\n'\nsed -n 1p list\ntool-a --print\n"},
        {"libs/a/starts.cpp", R"cpp(// X is the display
void f() { log("print"); start_process({"tool-b", "print"}, {}); }
)cpp"},
    };
    struct Case {
        char const* name;
        std::string listed;
        std::vector<File> files;
        int exit_code;
        // Complaints that must appear, each without its line end. An empty list means that
        // standard error must be empty too.
        std::vector<std::string> problems;
    };
    // The first case also covers the base system: install.sh starts sed, which is not listed, and
    // must still pass. In the last case see occurs only in a comment and a message, so the entry
    // "!see" matches no start.
    Case const cases[] = {
        {"every program started is listed or the base system's", "tool-a\ntool-b\n", words_and_starts, 0, {}},
        {"a program started but not listed fails, naming where",
         "tool-a\n",
         words_and_starts,
         1,
         {"check-packages: tool-b is started by libs/a/starts.cpp but not named in tools/debian-programs"}},
        {"also one that is installed here",
         "tool-a\ntool-b\n",
         {{"tools/run.sh", "sh -c 'tool-a'\nbash -c \"tool-b\"\npython3 -c 'print(1)'\n"}},
         1,
         {"check-packages: python3 is started by tools/run.sh but not named in tools/debian-programs"}},
        {"a \"!\" entry that nothing starts fails",
         "tool-a\ntool-b\n!see\n",
         words_and_starts,
         1,
         {"check-packages: !see in tools/debian-programs: nothing in the tree starts see"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome const outcome = check(c.files, c.listed);
        EXPECT_EQ(outcome.exit_code, c.exit_code) << outcome.problems;
        // The added newline makes the complaint run to the end of its line, so one that continues
        // with further text does not match.
        for (std::string const& problem : c.problems)
            EXPECT_NE(outcome.problems.find(problem + "\n"), std::string::npos) << outcome.problems;
        // Catches a complaint in a case that should pass. In a failing case, further complaints
        // beside the expected ones go unnoticed.
        EXPECT_EQ(outcome.problems.empty(), c.problems.empty()) << outcome.problems;
        // Checked whatever the verdict, so a word wrongly taken for a program shows up in failing
        // cases as well. The python3 line tests this closely: its -c text calls print, yet must
        // not be read as shell commands the way the text given to sh -c is.
        for (auto const& [file, programs] : outcome.started)
            for (char const* word : {"print", "see", "X"})
                EXPECT_FALSE(programs.contains(word)) << word << " in " << file;
    }
}

} // namespace
} // namespace mirtel::tools
