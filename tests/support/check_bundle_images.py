#!/usr/bin/env python3
"""Fails when the plug-in asks for a bundle image the bundle lacks.

Walks every call of plugin/ that hands an image name to a look-up (the
functions of LOOKUPS, at the argument given) and checks that
resources/images holds the image: NAME.png, and NAME@2x.png beside it for
the images drawn by scripts/make-bundle-images. A name given as a string or
as a k-constant is read from the source; a name the code computes must be
listed in COMPUTED with every name it can take, and a look-up that only
passes its own parameter on is listed there with no names (its callers are
walked instead). Any other argument fails the check, so a new look-up
cannot slip by unchecked.
"""
import pathlib
import re
import sys

# (function, index of the name argument, file it is local to or None)
LOOKUPS = [
    ("imageWithName", 0, None),
    ("tdImageNamed", 0, None),
    ("imageNamedTint", 0, None),
    ("toolbarImageNamed", 0, None),
    ("darkImage", 0, None),
    ("setTnDarkImageName", 1, None),
    ("setIcon", 0, None),
    ("showResultImage", 1, None),
    ("addItemWithTitle", 3, None),
    ("bundleImage", 1, "plugin/ui/panel_controls.cpp"),
    ("tinted", 0, "plugin/panel/pin_panel.cpp"),
    ("picture", 0, "plugin/panel/pin_panel.cpp"),
    ("add", 1, "plugin/panel/starlane_more_button.cpp"),
    ("addItem", 2, "plugin/panel/transitions_button.cpp"),
    ("addCreateItem", 2, "plugin/panel/starlane_object_button.cpp"),
]

LAYER_KINDS = ["video", "input", "submit", "widget"]
TOOLBAR_ART = ["add_action", "back", "code", "feedback", "gif", "help", "play", "play_all", "record", "run",
               "settings", "share", "stop", "video"]

# (file, argument as written) -> every name it can take; [] = passed on.
COMPUTED = {
    ("plugin/ui/image_utils.cpp", "name"): [],
    ("plugin/ui/menu_utils.cpp", "imageName ? *imageName : kEmptyMenuItemImage"): ["empty_menu_item"],
    ("plugin/ui/panel_controls.cpp", "name"): [],
    ("plugin/ui/control_utils.cpp", "*name"): [],
    ("plugin/ui/control_utils.cpp", "name"): [],
    ("plugin/cloud/sheet_support.cpp", "imageName"): [],
    ("plugin/cloud/new_project_controller.cpp", "image"): ["success", "failure"],
    ("plugin/interactions/interactions_toolbar.cpp", "name"): [],
    ("plugin/interactions/interactions_toolbar_scenes.cpp", 'std::string("toolbar_") + layout.art'):
        ["toolbar_" + art for art in TOOLBAR_ART],
    ("plugin/interactions/interactions_toolbar_scenes.cpp", 'std::string("toolbar_dark_") + layout.art'):
        ["toolbar_dark_" + art for art in TOOLBAR_ART],
    # A preset's image comes from the preset table's data; the built-in
    # table names none.
    ("plugin/panel/screen_size_button.cpp", "presetImageName(preset)"): [],
    ("plugin/panel/transitions_button.cpp", "std::string(image)"): [],
    ("plugin/entry/layer_list_icons.cpp", 'kind + "_layer_list_icon" + suffix'):
        [k + "_layer_list_icon" + s for k in LAYER_KINDS for s in ("", "_17")],
    ("plugin/entry/layer_list_icons.cpp", 'kind + "_layer_list_icon_selected" + suffix'):
        [k + "_layer_list_icon_selected" + s for k in LAYER_KINDS for s in ("", "_17")],
    ("plugin/panel/stack_panel.cpp", 'base + (light ? "_w" : "_b")'):
        [b + s for b in ("panel_layout_stack_vertical", "panel_layout_stack_horizontal") for s in ("_w", "_b")],
    ("plugin/panel/pin_panel.cpp", "name"): [],
    ("plugin/panel/starlane_more_button.cpp", "std::string(image)"): [],
    ("plugin/panel/starlane_object_button.cpp", "std::string(image)"): [],
}

NO_IMAGE = {"std::nullopt", "std::string()", "nullptr", '""', "{}"}
CONSTANT = re.compile(r'\b(k[A-Z]\w*)\s*(?:=|\{)\s*"([^"]*)"')
IDENT = re.compile(r"\b(k[A-Z]\w*)\b")
DECLARATION = re.compile(r"^(?:const )?[\w:<>]+ ?[&*]? ?\w+$")


def strip_comments(text):
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
        elif text.startswith("/*", i):
            i = text.find("*/", i) + 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def arguments(text, start):
    """The top-level arguments of the call whose '(' is at start, or None."""
    depth, i, args, current = 0, start, [], []
    while i < len(text):
        c = text[i]
        if c == '"':
            j = i + 1
            while j < len(text) and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            current.append(text[i:j + 1])
            i = j + 1
            continue
        if c in "([{":
            depth += 1
            if depth > 1:
                current.append(c)
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append("".join(current).strip())
                return args
            current.append(c)
        elif c == "," and depth == 1:
            args.append("".join(current).strip())
            current = []
        else:
            current.append(c)
        i += 1
    return None


def main():
    root = pathlib.Path(sys.argv[1])
    images = root / "resources" / "images"
    sources = {p.relative_to(root).as_posix(): strip_comments(p.read_text())
               for p in sorted((root / "plugin").rglob("*")) if p.suffix in (".h", ".cpp")}
    constants = {}
    for text in sources.values():
        for name, value in CONSTANT.findall(text):
            constants.setdefault(name, set()).add(value)

    wanted, faults = {}, []
    for rel, text in sources.items():
        for function, index, local in LOOKUPS:
            if local and local != rel:
                continue
            for match in re.finditer(r"(?<![\w])" + function + r"\s*\(", text):
                args = arguments(text, match.end() - 1)
                line = text.count("\n", 0, match.start()) + 1
                if args is None or len(args) <= index:
                    continue
                arg = " ".join(args[index].split())
                where = f"{rel}:{line}"
                if DECLARATION.match(arg):
                    continue  # the look-up's own definition or declaration
                if (rel, arg) in COMPUTED:
                    for name in COMPUTED[(rel, arg)]:
                        wanted.setdefault(name, where)
                    continue
                if arg in NO_IMAGE:
                    continue
                # A choice between names counts each name it may give.
                if "?" in arg:
                    arg = arg.split("?", 1)[1]
                outside = re.sub(r'"[^"]*"', '""', arg)
                if "+" in outside or re.search(r"\w\(", outside.replace("std::string(", "")):
                    faults.append(f"{where}: computed image name {arg!r} is not listed in COMPUTED")
                    continue
                names = re.findall(r'"([^"]*)"', arg)
                for ident in IDENT.findall(outside):
                    if ident not in constants:
                        faults.append(f"{where}: image name constant {ident} not found")
                    names.extend(constants.get(ident, ()))
                if not names:
                    faults.append(f"{where}: image name {arg!r} is neither a name nor listed in COMPUTED")
                for name in names:
                    wanted.setdefault(name, where)

    drawn = set()
    maker = root / "scripts" / "make-bundle-images"
    if maker.exists():
        drawn = set(re.findall(r'^\s*"([^"]+)":', maker.read_text(), re.M))
    for name, where in sorted(wanted.items()):
        if not (images / (name + ".png")).exists():
            faults.append(f"{where}: the bundle has no image {name!r}")
        elif name in drawn and not (images / (name + "@2x.png")).exists():
            faults.append(f"{where}: the bundle has no 2x image {name!r}")
    for fault in faults:
        print(fault)
    print(f"{len(wanted)} image names checked, {len(faults)} missing or unknown")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
