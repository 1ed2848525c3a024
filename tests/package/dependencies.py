"""What an installed package may use: itself and the packages it depends on,
directly or through their dependencies (Depends and Pre-Depends; of
alternatives, those installed, a virtual package through the installed
packages that provide it); and which package each mapped shared object of a
running process comes from (dpkg -S)."""

import os
import re
import subprocess


def _names(field):
    """[[alternative, ...], ...] of a Depends field, without versions or
    architecture qualifiers."""
    groups = []
    for group in filter(None, (g.strip() for g in field.split(","))):
        groups.append([re.sub(r"[\s(].*$", "", alt.strip()).split(":")[0] for alt in group.split("|")])
    return groups


def installed():
    """{package: (depends groups, provided names)} of the installed packages."""
    out = subprocess.run(["dpkg-query", "-W", "-f",
                          "${Package}\t${db:Status-Status}\t${Provides}\t${Pre-Depends}, ${Depends}\n"],
                         capture_output=True, text=True, check=True).stdout
    packages = {}
    for line in out.splitlines():
        name, status, provides, depends = line.split("\t")
        if status == "installed":
            packages[name] = (_names(depends), {alt for group in _names(provides) for alt in group})
    return packages


def closure(package):
    """The package and every installed package it needs, as a set of names."""
    packages = installed()
    providers = {}
    for name, (_, provides) in packages.items():
        for virtual in provides:
            providers.setdefault(virtual, set()).add(name)
    seen, todo = set(), [package]
    while todo:
        name = todo.pop()
        if name in seen or name not in packages:
            continue
        seen.add(name)
        for group in packages[name][0]:
            for alt in group:
                todo.extend(({alt} if alt in packages else set()) | providers.get(alt, set()))
    return seen


def mapped_objects(pid):
    """The shared objects (and the executable) a process has mapped."""
    paths = set()
    with open(f"/proc/{pid}/maps") as f:
        for line in f:
            fields = line.split(None, 5)
            if len(fields) == 6 and fields[5].startswith("/"):
                path = fields[5].strip()
                if ".so" in os.path.basename(path) or "x" in fields[1]:
                    paths.add(path)
    return paths


def _aliases(path):
    """The path and its name before /usr was merged (dpkg knows a file of
    /usr/lib by the name a package ships it under, /lib)."""
    names = [path]
    for merged in ("/usr/lib/", "/usr/bin/", "/usr/sbin/", "/usr/lib64/"):
        if path.startswith(merged):
            names.append(path[len("/usr"):])
    return names


def owners(paths):
    """{path: set of packages that ship it} (empty where none does)."""
    found = {path: set() for path in paths}
    asked = {alias: path for path in paths for alias in _aliases(path)}
    out = subprocess.run(["dpkg", "-S", *asked], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.startswith("diversion "):
            continue
        packages, _, name = line.partition(": ")
        if name in asked:
            found[asked[name]] |= {p.strip().split(":")[0] for p in packages.split(",")}
    return found


def foreign_objects(pid, package):
    """The mapped objects of the process that neither the package nor any
    package it needs ships: [(path, owners)]."""
    allowed = closure(package)
    return sorted((path, sorted(by)) for path, by in owners(mapped_objects(pid)).items()
                  if not by & allowed)


def foreign_report(pid, package):
    """Empty when every mapped object is allowed; else what is not, a line
    each."""
    foreign = foreign_objects(pid, package)
    if not foreign:
        return ""
    return "shared objects from packages the package does not depend on:\n" + "\n".join(
        f"  {path}: {', '.join(by) or 'no package'}" for path, by in foreign)


def used_packages(pid):
    """The packages whose shared objects the process has mapped."""
    return sorted({p for by in owners(mapped_objects(pid)).values() for p in by})
