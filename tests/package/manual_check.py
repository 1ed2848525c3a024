#!/usr/bin/python3
"""The manual page against what it describes:
  manual_check.py <manual as text> <--help's answer> <source tree> <package description>
 - OPTIONS tells every option that --help lists;
 - ENVIRONMENT every variable the program reads (Qt's own aside) and every
   one the README names;
 - EXIT STATUS every status the program ends with: 0, 1 and 2;
 - FILES both places of the record, and that both are read;
 - the menu's items in both languages, as the README and the translations
   name them;
 - the backends: the manual page and the package's description tell of the
   layer shell, not of X11 alone;
 - SEE ALSO is there.
Prints what is missing, a line each, and ends with status 1 if anything is."""

import glob
import os
import re
import sys


def sections(text):
    """{heading: body} of a manual page rendered as plain text."""
    found, name = {}, None
    for line in text.splitlines():
        if re.match(r"^[A-Z][A-Z ]+$", line):
            name = line.strip()
            found[name] = ""
        elif name:
            found[name] += line + "\n"
    return {k: re.sub(r"[\s\u2010]+", " ", v.replace("\u2010\n", "")) for k, v in found.items()}


def read_variables(source):
    """The environment variables the program reads: the quoted names on
    the lines of its own code that read or list them."""
    names = set()
    for path in glob.glob(os.path.join(source, "platform", "**", "*.cpp"), recursive=True) + \
            glob.glob(os.path.join(source, "game", "*.cpp")):
        if os.sep + "sim" + os.sep in path:
            continue  # the tests' desktop
        with open(path, encoding="utf-8") as f:
            for line in f:
                if re.search(r"getenv|qEnvironmentVariable|qgetenv|for \(const char\* name : \{", line):
                    names.update(re.findall(r'"([A-Z][A-Z0-9_]*[A-Z])"', line))
    return {n for n in names if not n.startswith("QT_")}


def main(manual_path, help_path, source, description):
    with open(manual_path, encoding="utf-8") as f:
        manual = f.read()
    with open(help_path, encoding="utf-8") as f:
        help_text = f.read()
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    parts = sections(manual)
    missing = []

    def wants(section, text, why):
        # A whole word or name: HOME is not told by XDG_CONFIG_HOME.
        if not re.search(rf"(?<![\w$]){re.escape(text)}(?!\w)", parts.get(section, "")):
            missing.append(f"{section} does not tell {text!r} ({why})")

    for option in re.findall(r"^\s+(?:-\w, )?(--[a-z-]+)", help_text, re.M):
        wants("OPTIONS", option, "--help lists it")
    for name in sorted(read_variables(source)):
        wants("ENVIRONMENT", name, "the program reads it")
    for name in sorted(set(re.findall(r"`\$?([A-Z][A-Z0-9]*_[A-Z0-9_]+|DISPLAY|HOME|LANG)(?:=[^`]*)?`", readme))):
        if not name.startswith("QT_") and not name.startswith("CMAKE_"):
            wants("ENVIRONMENT", name, "the README names it")
    for status in ("0", "1", "2"):
        if not re.search(rf"(^| ){status}( |$)", parts.get("EXIT STATUS", "")):
            missing.append(f"EXIT STATUS does not tell {status}")
    wants("FILES", "$XDG_CONFIG_HOME/seesaw-troupe.ini", "an installed copy's record")
    wants("FILES", "beside the program", "the record of any other copy")
    wants("FILES", "reads both places", "both are read")
    for caption in re.findall(r"^\| ([^\x00-\x7f]+) \| [a-z ]+ \|", readme, re.M):
        wants("DESCRIPTION", caption, "the README's menu")
    for ts in glob.glob(os.path.join(source, "translations", "*.ts")):
        with open(ts, encoding="utf-8") as f:
            for menu_text in re.findall(r"<translation>([^<]+)</translation>", f.read()):
                if menu_text != "Seesaw Troupe":
                    wants("DESCRIPTION", menu_text, f"the menu's text in {os.path.basename(ts)}")
    wants("DESCRIPTION", "layer shell", "the Wayland backend")
    if "layer shell" not in description or "only X11" in description:
        missing.append("the package's description does not tell of the layer shell")
    if "SEE ALSO" not in parts:
        missing.append("no SEE ALSO")
    for line in missing:
        print(line)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))
