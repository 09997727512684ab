#!/usr/bin/env python3
"""Checks that the product's dependencies run one way, bottom to top.

The order of folders is tools/layers.txt (its head comment gives the form). Two kinds of
edge are read: every #include "..." of a product source file, and every library a product
CMake file links (qk_library DEPS, target_link_libraries). An edge fails when it goes to a
layer the source may not use, unless the allowed-edge table lets it through; a link cycle
fails even between libraries of one layer; a product folder with no place in the order
fails. Prints one line per fault, then the faults counted by folder edge; exits 1 if any.
"""

import argparse
import collections
import os
import re
import sys

SOURCE_SUFFIXES = {".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".inc", ".def", ".ipp"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
CMAKE_COMMAND = re.compile(r"\b([A-Za-z_][A-Za-z0-9_]*)\s*\(")
QK_LIBRARY_KEYWORDS = {"DEPS", "SOURCES", "GLOB"}
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES"}


class LayersError(Exception):
    pass


class Order:
    """The layers file: folders to layer numbers, reaches, allowed edges, outside folders."""

    def __init__(self, path):
        self.layer_of = {}  # folder -> index
        self.reach = {}  # layer index -> highest index it may use
        self.names = []  # layer index -> its first folder, for messages
        self.allowed = []  # [from, to, reason, line, used]
        self.outside = set()
        reaches = []
        with open(path, encoding="utf-8") as f:
            for number, raw in enumerate(f, 1):
                words = raw.split("#", 1)[0].split()
                if not words:
                    continue
                where = f"{path}:{number}"
                kind, args = words[0], words[1:]
                if kind == "layer":
                    self._add_layer(args, where, reaches)
                elif kind == "allow":
                    if len(args) < 3:
                        raise LayersError(f"{where}: an allowed edge needs FROM, TO and its reason")
                    self.allowed.append([args[0].rstrip("/"), args[1].rstrip("/"), " ".join(args[2:]), where, False])
                elif kind == "outside":
                    self.outside.update(a.rstrip("/") for a in args)
                else:
                    raise LayersError(f"{where}: unknown line kind '{kind}'")
        for index, target, where in reaches:
            if target not in self.layer_of or self.layer_of[target] >= index:
                raise LayersError(f"{where}: '{target}' is not a layer below this one")
            self.reach[index] = self.layer_of[target]

    def _add_layer(self, args, where, reaches):
        folders = args
        index = len(self.names)
        if "reaches" in args:
            at = args.index("reaches")
            folders = args[:at]
            if len(args) != at + 2:
                raise LayersError(f"{where}: 'reaches' takes one folder")
            reaches.append((index, args[at + 1].rstrip("/"), where))
        if not folders:
            raise LayersError(f"{where}: a layer needs a folder")
        for folder in folders:
            folder = folder.rstrip("/")
            if folder in self.layer_of:
                raise LayersError(f"{where}: '{folder}' has a place already")
            self.layer_of[folder] = index
        self.names.append(folders[0].rstrip("/"))
        self.reach[index] = index - 1

    def folder_of(self, path):
        """The longest placed folder holding the path, or None."""
        parts = path.split("/")[:-1]
        while parts:
            folder = "/".join(parts)
            if folder in self.layer_of:
                return folder
            parts.pop()
        return None

    def is_outside(self, path):
        top = path.split("/", 1)[0]
        return top in self.outside or top.startswith(".")

    def may_use(self, source_folder, target_folder):
        i, j = self.layer_of[source_folder], self.layer_of[target_folder]
        return j == i or j <= self.reach[i]

    def allows(self, source_names, target_names):
        for entry in self.allowed:
            if entry[0] in source_names and entry[1] in target_names:
                entry[4] = True
                return True
        return False


class Checker:
    def __init__(self, root, order):
        self.root = root
        self.order = order
        self.faults = []  # (sort key, text)
        self.edge_counts = collections.Counter()
        self.unplaced = collections.defaultdict(set)  # folder -> files that are in it or reach it

    def fault(self, where, text, edge=None):
        path, _, line = where.partition(":")
        self.faults.append(((path, int(line or 0), text), f"{where}: {text}"))
        if edge is not None:
            self.edge_counts[edge] += 1

    def product_files(self):
        for directory, subdirs, files in os.walk(self.root):
            relative = os.path.relpath(directory, self.root).replace(os.sep, "/")
            relative = "" if relative == "." else relative
            subdirs[:] = sorted(d for d in subdirs if not self.order.is_outside(f"{relative}/{d}".lstrip("/")))
            for name in sorted(files):
                yield f"{relative}/{name}".lstrip("/")

    def placed(self, path):
        folder = self.order.folder_of(path)
        if folder is None:
            self.unplaced[os.path.dirname(path) or "."].add(path)
        return folder

    def check_include(self, path, number, target):
        folder = self.placed(path)
        local = os.path.normpath(os.path.join(os.path.dirname(path), target)).replace(os.sep, "/")
        if os.path.exists(os.path.join(self.root, local)) and not os.path.exists(os.path.join(self.root, target)):
            target = local
        where = f"{path}:{number}"
        if self.order.is_outside(target):
            self.fault(where, f'includes "{target}", which is not part of the product')
            return
        target_folder = self.placed(target)
        if folder is None or target_folder is None or self.order.may_use(folder, target_folder):
            return
        if self.order.allows({path, folder}, {target, target_folder}):
            return
        self.fault(where, f'includes "{target}": {target_folder}/ is above {folder}/', (folder, target_folder))

    def check_sources(self):
        for path in self.product_files():
            if os.path.splitext(path)[1] in SOURCE_SUFFIXES:
                with open(os.path.join(self.root, path), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if match:
                            self.check_include(path, number, match.group(1))
                self.placed(path)

    def cmake_files(self):
        for path in self.product_files():
            name = os.path.basename(path)
            if (name == "CMakeLists.txt" or name.endswith(".cmake")) and "/" in path:
                yield path

    def cmake_commands(self, path):
        """(command, arguments, line) of every command in a CMake file."""
        with open(os.path.join(self.root, path), encoding="utf-8") as f:
            text = "".join(strip_comment(line) for line in f)
        for match in CMAKE_COMMAND.finditer(text):
            depth, at = 1, match.end()
            while at < len(text) and depth:
                depth += {"(": 1, ")": -1}.get(text[at], 0)
                at += 1
            args = [a.strip('"') for a in text[match.end():at - 1].split()]
            yield match.group(1).lower(), args, text.count("\n", 0, match.start()) + 1

    def check_links(self):
        defined = {}  # target -> (folder, where)
        links = []  # (target, dependency, where)
        for path in self.cmake_files():
            folder = self.placed(path)
            for command, args, line in self.cmake_commands(path):
                if not args:
                    continue
                where = f"{path}:{line}"
                if command in ("qk_library", "add_library", "add_executable"):
                    defined[args[0]] = (folder, where)
                if command == "qk_library" and "DEPS" in args:
                    deps = args[args.index("DEPS") + 1:]
                    for keyword in QK_LIBRARY_KEYWORDS & set(deps):
                        deps = deps[:deps.index(keyword)]
                    links += [(args[0], d, where) for d in deps]
                elif command == "target_link_libraries":
                    links += [(args[0], d, where) for d in args[1:] if d not in LINK_KEYWORDS]
        graph = collections.defaultdict(set)
        for target, dep, where in links:
            if target not in defined or dep not in defined:
                continue
            graph[target].add(dep)
            folder, dep_folder = defined[target][0], defined[dep][0]
            if folder is None or dep_folder is None or self.order.may_use(folder, dep_folder):
                continue
            if self.order.allows({target, folder}, {dep, dep_folder}):
                continue
            self.fault(where, f"{target} links {dep}: {dep_folder}/ is above {folder}/", (folder, dep_folder))
        for cycle in strongly_connected(graph):
            where = defined[cycle[0]][1]
            self.fault(where, "link cycle: " + " -> ".join(cycle + [cycle[0]]))

    def run(self):
        self.check_sources()
        self.check_links()
        for folder, files in sorted(self.unplaced.items()):
            self.fault(folder, f"{folder}/ has no place in the order ({len(files)} files in it or included from it)")
        for source, target, reason, where, used in self.order.allowed:
            if not used:
                self.fault(where, f"allowed edge {source} -> {target} matches nothing; remove it")
        return sorted(self.faults)


def strip_comment(line):
    """A CMake line without its comment; a "#" inside quotes is text."""
    quoted = False
    for at, char in enumerate(line):
        if char == '"' and (at == 0 or line[at - 1] != "\\"):
            quoted = not quoted
        elif char == "#" and not quoted:
            return line[:at] + "\n"
    return line


def strongly_connected(graph):
    """The cycles of the link graph: Tarjan's components of more than one target."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph.get(node, ())):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return sorted(found)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.dirname(here), help="the source tree (default: this one)")
    parser.add_argument("--layers", help="the order file (default: ROOT/tools/layers.txt)")
    options = parser.parse_args(argv)
    layers = options.layers or os.path.join(options.root, "tools", "layers.txt")
    try:
        checker = Checker(options.root, Order(layers))
    except (LayersError, OSError) as error:
        print(f"check_layers: {error}", file=sys.stderr)
        return 2
    faults = checker.run()
    for _, text in faults:
        print(text)
    if not faults:
        print("check_layers: every edge runs down the order")
        return 0
    print(f"\ncheck_layers: {len(faults)} faults")
    if checker.edge_counts:
        print("upward edges by folder:")
    for (source, target), count in sorted(checker.edge_counts.items()):
        print(f"  {source}/ -> {target}/: {count}")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
