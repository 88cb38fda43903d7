"""The programs that a tree's code and tools start, found where they are
started and nowhere else: what reaches the process-starting calls of the C++
sources, the words in command position of the shell scripts (and of the
shell command lines and scripts that the C++ code and the Python tools hand
to a shell), and the argument lists of the Python tools' subprocess calls.

Nothing here asks whether a program of some name is installed, so the
findings depend on the tree alone. A program given by a value the source
does not spell out (a macro, a path, a variable read from elsewhere) is
taken for one of our own.
"""

import ast
import functools
import re
from pathlib import Path

# Stands for a part of a command that the source does not spell out.
HOLE = "\ue000"
# Stands for a parameter's value while finding out whether it is run.
PROBE = "\ue001"

# ---------------------------------------------------------------------------
# Shell


ASSIGNMENT = re.compile(r"[A-Za-z_]\w*(?:\[[^\]]*\])?\+?=")
OPERATOR = re.compile(r"\d*(?:<<<|<<-|<<|<&|<>|<|>>|>&|>\||>)|&>>|&>|;;&|;;|;&|\|\||\|&|&&|[;&|()]")
SHELL_META = set(" \t\r\n;&|()<>")
# Words that leave the next word in command position.
LEADING_KEYWORDS = {"if", "then", "else", "elif", "do", "while", "until", "!", "time", "{"}
# Words that end a compound command: only redirections may follow.
CLOSING_KEYWORDS = {"fi", "done", "}"}
# Prefixes that run the command that follows them: the options that take a
# value, and whether a plain operand (a duration, a priority) comes first.
PREFIXES = {
    "exec": ({"-a"}, False),
    "command": (set(), False),
    "env": ({"-u", "-C", "-S", "--unset", "--chdir", "--split-string"}, False),
    "timeout": ({"-s", "-k", "--signal", "--kill-after"}, True),
    "nice": ({"-n", "--adjustment"}, False),
    "nohup": (set(), False),
    "chrt": ({"-T", "-P", "-D"}, True),
    "sudo": ({"-u", "-g", "-C", "-D", "-h", "-p", "-r", "-t", "-U", "-T"}, False),
    "xargs": ({"-a", "-d", "-E", "-I", "-L", "-n", "-P", "-s", "--arg-file", "--delimiter", "--max-args",
               "--max-procs", "--max-chars", "--max-lines", "--replace"}, False),
}
SHELLS = {"sh", "bash", "dash"}
RUN_ARGUMENTS = {'"$@"', "$@", '"${@}"', "${@}"}


def closing(text, i, open_, close):
    """The index just past the `close` that ends the group whose inside
    starts at i (quotes and nested groups skipped)."""
    depth = 1
    while i < len(text):
        c = text[i]
        if c == "\\":
            i += 2
            continue
        if c == "'" and open_ != "{":
            end = text.find("'", i + 1)
            i = len(text) if end < 0 else end + 1
            continue
        if c == '"':
            i = double_quoted_end(text, i + 1)
            continue
        if c == open_:
            depth += 1
        elif c == close:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return len(text)


def double_quoted_end(text, i):
    while i < len(text) and text[i] != '"':
        if text[i] == "\\":
            i += 1
        elif text.startswith("$(", i):
            i = closing(text, i + 2, "(", ")") - 1
        elif text[i] == "`":
            end = text.find("`", i + 1)
            i = len(text) - 1 if end < 0 else end
        i += 1
    return i + 1


class ShellScan:
    """Reads one shell text (with what it runs in substitutions) and finds
    the programs in command position. `functions` are those the text may
    call without starting a program; `runners` the functions among them that
    run their arguments as a command ("$@")."""

    def __init__(self, builtins, functions=(), runners=()):
        self.builtins = builtins
        self.functions = set(functions)
        self.runners = set(runners)
        self.programs = set()
        self.sourced = []
        self.defined = set()
        self.running = set()

    def scan(self, text):
        self.parse(self.lex(text))
        return self

    # The words and operators, with what the substitutions run scanned on
    # the way.

    def lex(self, text):
        tokens = []
        heredocs = []
        i = 0
        while i < len(text):
            c = text[i]
            if c == "\n":
                tokens.append(("op", "\n"))
                i += 1
                for delimiter, strip_tabs in heredocs:
                    i = self.heredoc_end(text, i, delimiter, strip_tabs)
                heredocs = []
            elif c in " \t\r":
                i += 1
            elif text.startswith("\\\n", i):
                i += 2
            elif c == "#":
                end = text.find("\n", i)
                i = len(text) if end < 0 else end
            elif text.startswith("((", i):
                tokens.append(("op", "(("))
                i = closing(text, i + 2, "(", ")")
                i = i + 1 if text.startswith(")", i) else i
            elif (match := OPERATOR.match(text, i)) and not text.startswith(("<(", ">("), i):
                operator = match.group().lstrip("0123456789")
                i = match.end()
                if operator[0] in "<>" or operator[0] == "&" and operator[1:2] == ">":
                    tokens.append(("redirect", operator))
                    if operator in ("<<", "<<-"):
                        while i < len(text) and text[i] in " \t":
                            i += 1
                        i, raw, _ = self.word(text, i)
                        heredocs.append((re.sub(r"[\"'\\]", "", raw), operator == "<<-"))
                        tokens.append(("word", raw, None))
                else:
                    tokens.append(("op", operator))
            else:
                i, raw, value = self.word(text, i)
                tokens.append(("word", raw, value))
        return tokens

    @staticmethod
    def heredoc_end(text, i, delimiter, strip_tabs):
        while i < len(text):
            end = text.find("\n", i)
            end = len(text) if end < 0 else end
            line = text[i:end]
            i = end + 1
            if (line.lstrip("\t") if strip_tabs else line) == delimiter:
                break
        return i

    def substitution(self, command):
        inner = ShellScan(self.builtins, self.functions, self.runners).scan(command)
        self.programs |= inner.programs
        self.defined |= inner.defined
        self.running |= inner.running

    def word(self, text, i):
        """A word from i: where it ends, its text, and its value when it is
        literal (no expansion, nothing unknown), else None."""
        start = i
        value = []
        literal = True
        if text.startswith(("<(", ">("), i):
            end = closing(text, i + 2, "(", ")")
            self.substitution(text[i + 2:end - 1])
            return end, text[start:end], None
        while i < len(text) and (text[i] not in SHELL_META or text[i] == "(" and ASSIGNMENT.fullmatch(text[start:i])):
            c = text[i]
            if c == "'":
                end = text.find("'", i + 1)
                end = len(text) if end < 0 else end
                value.append(text[i + 1:end])
                i = end + 1
            elif c == '"':
                i, literal_part = self.double_quoted(text, i + 1, value)
                literal = literal and literal_part
            elif text.startswith("$'", i):
                end = i + 2
                while end < len(text) and text[end] != "'":
                    end += 2 if text[end] == "\\" else 1
                value.append(text[i + 2:end])
                i = end + 1
            elif c == "$" or c == "`":
                i = self.expansion(text, i)
                literal = False
            elif c == "\\":
                value.append(text[i + 1:i + 2])
                i += 2
            elif c == "(" and ASSIGNMENT.fullmatch(text[start:i]):
                end = closing(text, i + 1, "(", ")")
                self.lex(text[i + 1:end - 1])  # the elements are words, not commands
                i = end
            else:
                value.append(c)
                i += 1
        value = "".join(value)
        return i, text[start:i], value if literal and HOLE not in value else None

    def double_quoted(self, text, i, value):
        literal = True
        while i < len(text) and text[i] != '"':
            c = text[i]
            if c == "\\" and text[i + 1:i + 2] in ('"', "\\", "$", "`", "\n"):
                value.append(text[i + 1])
                i += 2
            elif c == "$" and i + 1 < len(text) and (text[i + 1] in "({_@*#?$!-" or text[i + 1].isalnum()) \
                    or c == "`":
                i = self.expansion(text, i)
                literal = False
            else:
                value.append(c)
                i += 1
        return i + 1, literal

    def expansion(self, text, i):
        """Past the expansion at i ($name, ${...}, $((...)), $(...), `...`),
        scanning what a command substitution runs."""
        if text.startswith("$((", i):
            return closing(text, i + 3, "(", ")") + 1
        if text.startswith("$(", i):
            end = closing(text, i + 2, "(", ")")
            self.substitution(text[i + 2:end - 1])
            return end
        if text.startswith("${", i):
            return closing(text, i + 2, "{", "}")
        if text[i] == "`":
            end = text.find("`", i + 1)
            end = len(text) if end < 0 else end
            self.substitution(text[i + 1:end].replace("\\`", "`"))
            return end + 1
        match = re.compile(r"\$(?:[A-Za-z_]\w*|[0-9@*#?$!-])?").match(text, i)
        return match.end()

    # The commands.

    def parse(self, tokens):
        state = "start"
        words = []
        cases = 0
        braces = 0
        functions = []  # (name, brace depth of its body)
        pending_function = None
        skip_target = False
        previous = None
        i = 0

        def flush():
            if words:
                self.simple_command(words, functions[-1][0] if functions else None)
            words.clear()

        while i < len(tokens):
            token = tokens[i]
            kind = token[0]
            i += 1
            if state == "condition":
                if kind == "word" and token[1] == "]]":
                    state = "after"
            elif state == "for":
                if kind == "word" and token[2] == "do" and previous in (("op", ";"), ("op", "\n")):
                    state = "start"
            elif state == "case word":
                if kind == "word" and token[2] == "in":
                    state = "case pattern"
            elif state == "case pattern":
                if kind == "word" and token[2] == "esac":
                    cases -= 1
                    state = "after"
                elif token == ("op", ")"):
                    state = "start"
            elif kind == "redirect":
                skip_target = True
            elif kind == "word" and skip_target:
                skip_target = False
            elif kind == "op":
                flush()
                if token[1] in (";;", ";&", ";;&") and cases:
                    state = "case pattern"
                else:
                    state = "after" if token[1] in (")", "((") else "start"
            elif state == "start":
                raw, value = token[1], token[2]
                next_two = tokens[i:i + 2]
                if next_two == [("op", "("), ("op", ")")] or value == "function":
                    name = tokens[i][2] if value == "function" else value
                    self.defined.add(name)
                    pending_function = name
                    i += 1 if value == "function" else 2
                    if tokens[i:i + 2] == [("op", "("), ("op", ")")]:
                        i += 2
                elif value == "{":
                    braces += 1
                    if pending_function:
                        functions.append((pending_function, braces))
                        pending_function = None
                elif value == "}":
                    if functions and functions[-1][1] == braces:
                        functions.pop()
                    braces -= 1
                    state = "after"
                elif value in LEADING_KEYWORDS:
                    pass
                elif value in CLOSING_KEYWORDS:
                    state = "after"
                elif value == "esac":
                    cases -= 1
                    state = "after"
                elif value == "[[":
                    state = "condition"
                elif value in ("for", "select"):
                    state = "for"
                elif value == "case":
                    cases += 1
                    state = "case word"
                elif ASSIGNMENT.match(raw):
                    pass
                else:
                    words.append((raw, value))
                    state = "command"
            elif state == "command":
                words.append((token[1], token[2]))
            previous = token
        flush()

    def simple_command(self, words, function):
        i = 0
        while i < len(words):
            raw, value = words[i]
            if raw in RUN_ARGUMENTS and function:
                self.running.add(function)
                return
            if ASSIGNMENT.match(raw):
                i += 1
                continue
            if value is None or "/" in value or not value:
                return  # not spelled out here, or a path: one of our own
            if value in self.functions or value in self.defined:
                if value in self.runners or value in self.running:
                    i += 1
                    continue
                return
            if value in ("source", "."):
                if i + 1 < len(words) and words[i + 1][1]:
                    self.sourced.append(words[i + 1][1])
                return
            if value == "eval":
                rest = [word[1] for word in words[i + 1:]]
                if rest and None not in rest:
                    self.substitution(" ".join(rest))
                return
            if value == "trap":
                if i + 1 < len(words) and words[i + 1][1]:
                    self.substitution(words[i + 1][1])
                return
            if value not in self.builtins:
                self.programs.add(value)
            if value in SHELLS:
                for j in range(i + 1, len(words) - 1):
                    if words[j][1] == "-c":
                        if words[j + 1][1] is not None or HOLE in words[j + 1][0]:
                            self.substitution(words[j + 1][1] or words[j + 1][0])
                        return
                return
            if value not in PREFIXES:
                return
            i = self.past_prefix(value, words, i + 1)
            if i is None:
                return

    @staticmethod
    def past_prefix(prefix, words, i):
        """Where the command that `prefix` runs begins; None when it runs
        none (command -v, which only looks)."""
        with_value, operand = PREFIXES[prefix]
        while i < len(words) and ((words[i][1] or "").startswith("-") or prefix == "env" and ASSIGNMENT.match(
                words[i][0])):
            option = words[i][1]
            if prefix == "command" and option in ("-v", "-V"):
                return None
            i += 1
            if option == "--":
                break
            if option in with_value:
                i += 1
        if operand and i < len(words) and re.fullmatch(r"[0-9.]+[smhd]?", words[i][1] or ""):
            i += 1
        return i


def shell_script_functions(text, builtins):
    """The functions a script defines and those of them that run their
    arguments as a command, and the files it sources."""
    first = ShellScan(builtins).scan(text)
    return first.defined, first.running, first.sourced


# ---------------------------------------------------------------------------
# Python


SUBPROCESS_CALLS = {"run", "Popen", "call", "check_call", "check_output"}


def python_programs(text, builtins):
    """The programs a Python tool starts through subprocess: the first
    literal of an argument list, or a command line given to a shell."""
    scan = ShellScan(builtins)
    for node in ast.walk(ast.parse(text)):
        if not (isinstance(node, ast.Call) and isinstance(node.func, ast.Attribute) and node.args):
            continue
        module = node.func.value.id if isinstance(node.func.value, ast.Name) else None
        through_shell = (module, node.func.attr) == ("os", "system") or any(
            keyword.arg == "shell" and isinstance(keyword.value, ast.Constant) and keyword.value.value is True
            for keyword in node.keywords)
        if not (module == "subprocess" and node.func.attr in SUBPROCESS_CALLS or through_shell):
            continue
        first = node.args[0]
        if isinstance(first, (ast.List, ast.Tuple)):
            words = [element.value if isinstance(element, ast.Constant) and isinstance(element.value, str) else HOLE
                     for element in first.elts]
        elif isinstance(first, ast.Constant) and isinstance(first.value, str):
            if through_shell:
                scan.substitution(first.value)
                continue
            words = [first.value]
        else:
            continue
        scan.simple_command([(word, None if HOLE in word else word) for word in words], None)
    return scan.programs


# ---------------------------------------------------------------------------
# C++
#
# A value is what an expression holds, as far as the source says:
#   ("text", s)            a literal
#   ("unknown",)           anything the source does not spell out here
#   ("parameter", f, i)    the i-th parameter of the function f
#   ("join", (v, ...))     texts joined with +
#   ("list", (v, ...))     a braced list: an argument vector
#   ("first", v)           the first element of a list
#   ("either", (v, ...))   one of several (a function's returns, a ?:)

UNKNOWN = ("unknown",)

CPP_TOKEN = re.compile(r"""
      (?P<directive>(?<![^\n])[ \t]*\#(?:[^\n\\]|\\.)*)
    | (?P<space>\n|[ \t\r\f\v]+)
    | (?P<comment>//[^\n]*|/\*.*?\*/)
    | (?P<raw>(?:u8|u|U|L)?R"(?P<delimiter>[^()\\\s]{0,16})\((?P<body>.*?)\)(?P=delimiter)")
    | (?P<string>(?:u8|u|U|L)?"(?:[^"\\\n]|\\.)*")
    | (?P<character>(?:u8|u|U|L)?'(?:[^'\\\n]|\\.)*')
    | (?P<number>\.?[0-9](?:[0-9A-Za-z_.]|'(?=[0-9A-Za-z])|(?<=[eEpP])[+-])*)
    | (?P<identifier>[A-Za-z_]\w*)
    | (?P<operator>::|->|<<=|>>=|<<|>>|\+\+|--|&&|\|\||[-+*/%&|^!=<>]=|\.\.\.|.)
""", re.S | re.X)
ESCAPE = re.compile(r"\\(?:([0-7]{1,3})|x([0-9A-Fa-f]+)|(.))", re.S)
SIMPLE_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "a": "\a", "b": "\b", "f": "\f", "v": "\v"}
NOT_A_NAME = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof", "noexcept",
              "requires", "static_assert", "alignas", "co_return", "co_await", "co_yield", "throw", "new", "delete",
              "operator", "typeid", "defined"}
NOT_A_TYPE = {"return", "case", "else", "do", "goto", "throw", "new", "delete", "co_return", "co_yield", "co_await",
              "class", "struct", "union", "enum", "namespace", "using", "typedef", "public", "private", "protected",
              "operator", "sizeof", "template", "typename", "friend", "default", "break", "continue"}
# Calls that pass their argument on unchanged, as far as the command goes.
PASSING = {"move", "forward", "string", "string_view", "static_cast", "const_cast", "reinterpret_cast"}
SAME = {"c_str", "data", "string", "native", "str"}
FIRST = {"front", "begin"}
SHELL_SCRIPT = re.compile(r"#!\s*/(?:usr/)?bin/(?:env\s+)?(?:ba|da)?sh\b")

# The calls that start a process: which argument says what, and how.
#   argv     an argument vector, its first element looked up on PATH
#   shell    a command line that a shell runs
#   program  the program's name or path alone
STARTERS = {
    "start_process": ("argv", 0),
    "output_of": ("shell", 0),
    "system": ("shell", 0),
    "popen": ("shell", 0),
    "posix_spawnp": ("program", 1),
    "execvp": ("program", 0),
    "execv": ("program", 0),
}


def unescape(body):
    def one(match):
        octal, hexadecimal, other = match.groups()
        if octal:
            return chr(int(octal, 8))
        if hexadecimal:
            return chr(int(hexadecimal, 16) & 0xFF)
        return SIMPLE_ESCAPES.get(other, other)

    return ESCAPE.sub(one, body)


class Token:
    __slots__ = ("kind", "text", "value")

    def __init__(self, kind, text, value=None):
        self.kind, self.text, self.value = kind, text, value


class Function:
    def __init__(self, source, name, parameters, body, local):
        self.source = source
        self.name = name
        self.parameters = parameters  # [(name, type text)]
        self.body = body  # (index of "{", index of "}")
        self.local = local
        self.key = (source.path, body[0])

    def parameter(self, name):
        for index, (parameter, kind) in enumerate(self.parameters):
            if parameter == name:
                # Only a text or a list of texts can carry a command.
                return index if re.search(r"string|char", kind) else -1
        return None


class Source:
    """One C++ file: its tokens, functions, declarations and includes."""

    def __init__(self, path, text):
        self.path = path
        self.tokens = []
        self.includes = []
        for match in CPP_TOKEN.finditer(text):
            kind = match.lastgroup
            if kind in ("space", "comment"):
                continue
            if kind == "directive":
                include = re.match(r'\s*#\s*include\s*"([^"]+)"', match.group())
                if include:
                    self.includes.append(include.group(1))
                continue
            if kind == "raw":
                self.tokens.append(Token("string", match.group(), match.group("body")))
            elif kind == "string":
                body = match.group()[match.group().index('"') + 1:-1]
                self.tokens.append(Token("string", match.group(), unescape(body)))
            else:
                self.tokens.append(Token(kind, match.group()))
        self.match = self.pairs()
        self.functions = []
        self.local_ranges = []
        self.find_functions()
        self.declarations = {}
        self.find_declarations()

    def text(self, i):
        return self.tokens[i].text if 0 <= i < len(self.tokens) else ""

    def pairs(self):
        match = {}
        stack = []
        for i, token in enumerate(self.tokens):
            if token.kind != "operator":
                continue
            if token.text in "([{":
                stack.append(i)
            elif token.text in ")]}" and stack:
                opening = stack.pop()
                match[opening] = i
                match[i] = opening
        return match

    def find_functions(self):
        tokens = self.tokens
        for brace, token in enumerate(tokens):
            if token.text != "{" or token.kind != "operator" or brace not in self.match:
                continue
            if self.text(brace - 1) == "namespace" or (self.text(brace - 2) == "namespace"
                                                       and tokens[brace - 1].kind == "identifier"):
                if self.text(brace - 1) == "namespace":
                    self.local_ranges.append((brace, self.match[brace]))
                continue
            close = self.parameters_close(brace)
            if close is None:
                continue
            name_index = self.match[close] - 1
            # A constructor's member initialisers: back to its own parameters.
            while self.text(name_index - 1) == "," and name_index - 2 in self.match:
                name_index = self.match[name_index - 2] - 1
            if self.text(name_index - 1) == ":" and self.text(name_index - 2) == ")":
                close = name_index - 2
                name_index = self.match[close] - 1
            name = tokens[name_index] if name_index >= 0 else None
            if name is None or name.kind != "identifier" or name.text in NOT_A_NAME:
                continue
            parameters = []
            for start, end in self.split(self.match[close] + 1, close, ","):
                names = [k for k in range(start, end) if tokens[k].kind == "identifier"]
                default = next((k for k in range(start, end) if tokens[k].text == "="), end)
                names = [k for k in names if k < default]
                if names:
                    kind = " ".join(tokens[k].text for k in range(start, names[-1]))
                    parameters.append((tokens[names[-1]].text, kind))
            local = any(a < brace < b for a, b in self.local_ranges)
            self.functions.append(Function(self, name.text, parameters, (brace, self.match[brace]), local))

    def parameters_close(self, brace):
        """The ")" of the parameter list that a function body at `brace`
        follows (past const, noexcept, override, a trailing return type),
        or None where the brace opens no function's body."""
        i = brace - 1
        while i >= 0:
            text = self.text(i)
            if text == ")":
                if self.text(self.match.get(i, 0) - 1) == "noexcept":
                    i = self.match[i] - 2
                    continue
                return i
            if text in ("const", "noexcept", "override", "final", "mutable", "&", "&&", "->", "::", "<", ">",
                        "*") or self.tokens[i].kind == "identifier":
                i -= 1
                continue
            return None
        return None

    def split(self, start, end, separator):
        """The parts of tokens [start, end) between top-level separators."""
        parts = []
        i = start
        part = start
        while i < end:
            text = self.tokens[i].text
            if text in "([{" and self.tokens[i].kind == "operator" and i in self.match:
                i = self.match[i] + 1
                continue
            if text == separator and self.tokens[i].kind == "operator":
                parts.append((part, i))
                part = i + 1
            i += 1
        parts.append((part, end))
        return [(a, b) for a, b in parts if a < b]

    def find_declarations(self):
        tokens = self.tokens
        for i, token in enumerate(tokens):
            if token.kind != "identifier":
                continue
            before = tokens[i - 1] if i > 0 else None
            if before is None or not (before.kind == "identifier" and before.text not in NOT_A_TYPE
                                      or before.text in (">", ">>", "*", "&", "&&")):
                continue
            after = i + 1
            if self.text(after) == "[" and after in self.match:
                after = self.match[after] + 1
            if self.text(after) == "{" and after in self.match:
                expression = (after, self.match[after] + 1)
            elif self.text(after) == "=":
                end = after + 1
                while end < len(tokens) and tokens[end].text not in (";", ",", ")", "}"):
                    end = self.match[end] + 1 if tokens[end].text in "([{" and end in self.match else end + 1
                expression = (after + 1, end)
            else:
                continue
            self.declarations.setdefault(token.text, []).append((i, expression))

    def enclosing(self, i):
        """The innermost function whose body holds token i."""
        inside = [f for f in self.functions if f.body[0] < i < f.body[1]]
        return max(inside, key=lambda f: f.body[0]) if inside else None


def substitute(value, key, arguments):
    kind = value[0]
    if kind == "parameter":
        if value[1] != key:
            return value
        return arguments[value[2]] if value[2] < len(arguments) else UNKNOWN
    if kind in ("join", "list", "either"):
        return (kind, tuple(substitute(part, key, arguments) for part in value[1]))
    if kind == "first":
        return ("first", substitute(value[1], key, arguments))
    return value


def holds_parameter(value, key):
    kind = value[0]
    if kind == "parameter":
        return value[1] == key
    if kind in ("join", "list", "either"):
        return any(holds_parameter(part, key) for part in value[1])
    if kind == "first":
        return holds_parameter(value[1], key)
    return False


def alternatives(value, limit=16):
    """The value for each choice of its "either" parts."""
    kind = value[0]
    if kind == "either":
        return [choice for part in value[1] for choice in alternatives(part, limit)][:limit]
    if kind in ("join", "list"):
        combined = [()]
        for part in value[1]:
            combined = [done + (choice,) for done in combined for choice in alternatives(part, limit)][:limit]
        return [(kind, parts) for parts in combined]
    if kind == "first":
        return [("first", choice) for choice in alternatives(value[1], limit)]
    return [value]


def flat_text(value):
    """The text of a value free of choices, HOLE for what is unknown."""
    kind = value[0]
    if kind == "text":
        return value[1]
    if kind == "join":
        return "".join(flat_text(part) for part in value[1])
    if kind == "first":
        inner = value[1]
        if inner[0] == "list" and inner[1]:
            return flat_text(inner[1][0])
    return HOLE


class CppScan:
    """The programs the C++ sources start. A function that passes one of its
    parameters on to a process-starting call starts processes itself; its
    callers are read the same way. One in an anonymous namespace counts in its
    own file, any other wherever its name is called."""

    def __init__(self, sources, builtins):
        self.sources = sources
        self.builtins = builtins
        by_name = {}
        for source in sources:
            by_name.setdefault(Path(source.path).name, []).append(source)
        self.included = {source.path: self.includes_of(source, by_name) for source in sources}
        self.starts = {}  # name -> {(kind, template, function key)}
        self.local_starts = {}  # (path, name) -> {...}
        for name, (kind, index) in STARTERS.items():
            self.starts[name] = {(kind, ("parameter", None, index), None)}

    @staticmethod
    def includes_of(source, by_name):
        """The tree's headers that `source` includes, directly or not."""
        seen = []
        pending = [source]
        while pending:
            current = pending.pop()
            for include in current.includes:
                beside = str(Path(current.path).parent / include)
                for other in by_name.get(Path(include).name, ()):
                    if other not in seen and other is not source and (
                            other.path == beside or other.path.endswith("/" + include)):
                        seen.append(other)
                        pending.append(other)
        return seen

    def programs(self):
        """{program: {files that start it}}."""
        while True:
            found = {}
            known = sum(map(len, self.starts.values())) + sum(map(len, self.local_starts.values()))
            for source in self.sources:
                for program in self.source_programs(source):
                    found.setdefault(program, set()).add(source.path)
            if sum(map(len, self.starts.values())) + sum(map(len, self.local_starts.values())) == known:
                return found

    def source_programs(self, source):
        programs = set()
        tokens = source.tokens
        for i, token in enumerate(tokens):
            if token.kind == "string" and SHELL_SCRIPT.match(token.value):
                programs |= self.run(("shell", self.written_script(source, i)))
            if token.kind != "identifier" or source.text(i + 1) != "(" or i + 1 not in source.match:
                continue
            starts = self.starts.get(token.text, set()) | self.local_starts.get((source.path, token.text), set())
            if not starts:
                continue
            function = source.enclosing(i)
            arguments = [self.value(source, a, b, function) for a, b in
                         source.split(i + 2, source.match[i + 1], ",")]
            for kind, template, key in starts:
                value = substitute(template, key, arguments)
                if function is not None and holds_parameter(value, function.key) and self.passes_command(
                        kind, value, function):
                    self.add_start(function, (kind, value, function.key))
                # What the wrapper starts whatever it is given counts where
                # the wrapper is, not at each of its calls.
                programs |= self.run((kind, value)) - self.run((kind, template))
        return programs

    def passes_command(self, kind, value, function):
        """Whether what the function is given can become the command it
        starts, rather than only an argument of a program it names."""
        probe = ("either", (("text", PROBE), ("list", (("text", PROBE),))))
        given = substitute(value, function.key, [probe] * len(function.parameters))
        return PROBE in self.run((kind, given))

    def add_start(self, function, start):
        if function.local:
            self.local_starts.setdefault((function.source.path, function.name), set()).add(start)
        else:
            self.starts.setdefault(function.name, set()).add(start)

    def written_script(self, source, i):
        """A shell script the code writes, from its "#!" on: the texts joined
        with << or + up to the end of the statement."""
        end = i
        while end < len(source.tokens) and source.text(end) not in (";", ")", ","):
            end = source.match[end] + 1 if source.text(end) in "([{" and end in source.match else end + 1
        parts = [self.value(source, a, b, source.enclosing(i)) for a, b in source.split(i, end, "<<")]
        return ("join", tuple(parts))

    @functools.cache
    def run(self, start):
        """The programs a start of this kind and value runs."""
        kind, value = start
        programs = set()
        for choice in alternatives(value):
            scan = ShellScan(self.builtins)
            if kind == "shell":
                scan.scan(flat_text(choice))
            elif kind == "argv" and choice[0] == "list":
                words = [flat_text(element) for element in choice[1]]
                scan.simple_command([(word, None if HOLE in word else word) for word in words], None)
            elif kind == "program":
                word = flat_text(choice)
                scan.simple_command([(word, None if HOLE in word else word)], None)
            programs |= scan.programs
        return programs

    # What an expression holds.

    def value(self, source, start, end, function, depth=0):
        tokens = source.tokens
        if start >= end or depth > 12:
            return UNKNOWN
        if tokens[start].text == "(" and source.match.get(start) == end - 1:
            return self.value(source, start + 1, end - 1, function, depth + 1)
        question = source.split(start, end, "?")
        if len(question) == 2:
            branches = source.split(question[1][0], question[1][1], ":")
            if len(branches) == 2:
                return ("either", tuple(self.value(source, a, b, function, depth + 1) for a, b in branches))
        parts = source.split(start, end, "+")
        if len(parts) > 1:
            return ("join", tuple(self.value(source, a, b, function, depth + 1) for a, b in parts))
        return self.primary(source, start, end, function, depth + 1)

    def primary(self, source, start, end, function, depth):
        tokens = source.tokens
        if all(tokens[k].kind == "string" for k in range(start, end)):
            return ("text", "".join(tokens[k].value for k in range(start, end)))
        if tokens[start].text == "{" and source.match.get(start) == end - 1:
            return self.braced(source, start, function, depth)
        # A name, maybe qualified and with template arguments, or a group.
        i = start
        name = None
        if tokens[start].text == "(" and start in source.match:
            name = ""
            i = source.match[start] + 1
        while i < end and name != "":
            if tokens[i].kind == "identifier":
                name = tokens[i].text
                i += 1
            elif tokens[i].text == "::":
                i += 1
            elif tokens[i].text == "<" and name is not None:
                angle = 1
                i += 1
                while i < end and angle:
                    angle += {"<": 1, ">": -1, ">>": -2}.get(tokens[i].text, 0)
                    i += 1
            else:
                break
        if name is None:
            return UNKNOWN
        if name == "":
            value = self.value(source, start + 1, i - 1, function, depth)
        elif i < end and tokens[i].text == "(" and i in source.match:
            arguments = source.split(i + 1, source.match[i], ",")
            if name in PASSING and len(arguments) == 1:
                value = self.value(source, *arguments[0], function, depth)
            else:
                value = self.returned(source, name, [self.value(source, a, b, function, depth) for a, b in arguments],
                                      depth)
            i = source.match[i] + 1
        elif i < end and tokens[i].text == "{" and i in source.match:
            value = self.braced(source, i, function, depth)
            if name not in ("vector", "array", "initializer_list"):
                value = value[1][0] if value[0] == "list" and len(value[1]) == 1 else UNKNOWN
            i = source.match[i] + 1
        else:
            value = self.variable(source, name, start, function, depth)
        # What follows: .c_str(), .front(), [0], .member.
        while i < end:
            if tokens[i].text in (".", "->") and i + 1 < end and tokens[i + 1].kind == "identifier":
                member = tokens[i + 1].text
                called = source.text(i + 2) == "(" and (i + 2) in source.match
                if called:
                    value = value if member in SAME else ("first", value) if member in FIRST else UNKNOWN
                    i = source.match[i + 2] + 1
                else:
                    value = self.variable(source, member, i + 1, None, depth)
                    i += 2
            elif tokens[i].text == "[" and i in source.match:
                value = ("first", value) if source.match[i] == i + 2 and tokens[i + 1].text == "0" else UNKNOWN
                i = source.match[i] + 1
            else:
                return UNKNOWN
        return value

    def braced(self, source, brace, function, depth):
        elements = source.split(brace + 1, source.match[brace], ",")
        return ("list", tuple(UNKNOWN if source.text(a) == "." else self.value(source, a, b, function, depth)
                              for a, b in elements))

    def variable(self, source, name, at, function, depth):
        """A name's value: a local declared before `at` in the function, its
        parameter, or a declaration outside functions in the file or the
        tree's headers it includes."""
        if function is not None:
            local = [(i, e) for i, e in source.declarations.get(name, ())
                     if function.body[0] < i < at and source.enclosing(i) is function]
            if local:
                i, (a, b) = local[-1]
                return self.value(source, a, b, function, depth)
            index = function.parameter(name)
            if index is not None:
                return ("parameter", function.key, index) if index >= 0 else UNKNOWN
        for other in [source] + self.included.get(source.path, []):
            outside = [(i, e) for i, e in other.declarations.get(name, ()) if other.enclosing(i) is None]
            if outside:
                i, (a, b) = outside[-1]
                return self.value(other, a, b, None, depth)
        return UNKNOWN

    def returned(self, source, name, arguments, depth):
        """What a call of the function `name` (defined in this file or a
        header it includes) returns."""
        choices = []
        for other in [source] + self.included.get(source.path, []):
            for function in other.functions:
                if function.name != name:
                    continue
                open_, close = function.body
                for k in range(open_, close):
                    if other.text(k) == "return" and other.enclosing(k) is function:
                        end = k + 1
                        while end < close and other.text(end) != ";":
                            end = other.match[end] + 1 if other.text(end) in "([{" and end in other.match else end + 1
                        value = self.value(other, k + 1, end, function, depth)
                        choices.append(substitute(value, function.key, arguments))
        return ("either", tuple(choices)) if choices else UNKNOWN


# ---------------------------------------------------------------------------
# The tree


def is_shell_script(name, text):
    first = text.split("\n", 1)[0]
    return name.endswith(".sh") or bool(SHELL_SCRIPT.match(first))


def is_python(name, text):
    return name.endswith(".py") or text.startswith("#!") and "python" in text.split("\n", 1)[0]


def started_programs(root, files, builtins):
    """{program: {files that start it}} for the tree at `root`, of its
    `files` (paths relative to it)."""
    found = {}

    def add(programs, name):
        for program in programs:
            found.setdefault(program, set()).add(name)

    texts = {}
    for name in files:
        path = Path(root) / name
        if path.is_file() and not path.is_symlink():
            texts[name] = path.read_text(errors="replace")

    scripts = {name: text for name, text in texts.items() if is_shell_script(name, text)}
    functions = {name: shell_script_functions(text, builtins) for name, text in scripts.items()}
    for name, text in scripts.items():
        # A script's own functions and those of the scripts it sources.
        defined, running = set(), set()
        pending, seen = [name], set()
        while pending:
            current = pending.pop()
            if current in seen or current not in functions:
                continue
            seen.add(current)
            current_defined, current_running, sourced = functions[current]
            defined |= current_defined
            running |= current_running
            for path in sourced:
                pending.append(path)
                pending.append(str(Path(current).parent / path))
        add(ShellScan(builtins, defined, running).scan(text).programs, name)

    for name, text in texts.items():
        if is_python(name, text) and name not in scripts:
            add(python_programs(text, builtins), name)

    sources = [Source(name, text) for name, text in texts.items() if name.endswith((".cpp", ".cc", ".h", ".hpp"))]
    for program, where in CppScan(sources, builtins).programs().items():
        found.setdefault(program, set()).update(where)
    return found
