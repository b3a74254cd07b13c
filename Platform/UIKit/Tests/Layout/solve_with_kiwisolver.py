#!/usr/bin/env python3
"""Solves the constraint systems of a layout case file with a Cassowary solver.

Each view has x, y, width and height in the root's coordinates. Required constraints are
required; other priorities map to strengths that keep their order; a view's intrinsic size
is a pair of inequalities, width <= intrinsic at its hugging priority and width >= intrinsic at
its compression resistance. Widths are solved first, then heights, so that wrapping content is
measured at its solved width. Prints "frame CASE VIEW x y w h" and "fitted CASE height" lines.
"""
import math
import sys

try:
    import kiwisolver as kiwi
except ImportError:
    sys.stderr.write("the python module kiwisolver is missing (Debian package python3-kiwisolver)\n")
    sys.exit(3)

HORIZONTAL = {"leading", "trailing", "left", "right", "width", "centerX"}


def strength(priority):
    if priority >= 1000:
        return kiwi.strength.required
    # Exponential in the priority: a stronger constraint outweighs many weaker ones.
    return 2.0 ** (priority / 40.0)


class View:
    def __init__(self, name, parent):
        self.name = name
        self.parent = parent
        self.frame = None  # a fixed frame in the parent (a view that translates its autoresizing mask)
        self.intrinsic = None
        self.wrap = None  # (one-line width, line height)
        self.hug = [250.0, 250.0]
        self.compress = [750.0, 750.0]
        self.margins = [8.0, 8.0, 8.0, 8.0]  # top, left, bottom, right
        self.values = {}


class Case:
    def __init__(self, name):
        self.name = name
        self.views = {}
        self.constraints = []
        self.fit = False
        self.skip = False


def parse(path):
    cases = []
    case = None
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split()
            kind = words[0]
            if kind == "case":
                case = Case(words[1])
                cases.append(case)
            elif kind == "root":
                root = View("root", None)
                root.frame = (0.0, 0.0, float(words[1]), float(words[2]))
                parse_options(root, words[3:])
                case.views["root"] = root
            elif kind == "view":
                v = View(words[1], case.views[words[3]])
                parse_options(v, words[4:])
                case.views[v.name] = v
            elif kind == "c":
                case.constraints.append(words[1:])
            elif kind == "fit":
                case.fit = True
            elif kind == "unsupported":
                case.skip = True
    return cases


def parse_options(v, words):
    i = 0
    while i < len(words):
        w = words[i]
        if w == "frame":
            v.frame = tuple(float(x) for x in words[i + 1:i + 5])
            i += 5
        elif w == "intrinsic":
            v.intrinsic = (float(words[i + 1]), float(words[i + 2]))
            i += 3
        elif w == "wrap":
            v.wrap = (float(words[i + 1]), float(words[i + 2]))
            i += 3
        elif w == "hug":
            v.hug = [float(words[i + 1]), float(words[i + 2])]
            i += 3
        elif w == "compress":
            v.compress = [float(words[i + 1]), float(words[i + 2])]
            i += 3
        elif w == "margins":
            v.margins = [float(x) for x in words[i + 1:i + 5]]
            i += 5
        else:
            raise ValueError("unknown view option " + w)


def wrapped_height(v, width):
    one_line, line_height = v.wrap
    if width <= 0:
        return line_height
    return line_height * max(1, math.ceil(one_line / width - 1e-9))


def parse_term(case, text, axis_vars):
    """'a.leading' or 'a.margins.leading' -> a kiwi expression (or a number once solved)."""
    parts = text.split(".")
    view = case.views[parts[0]]
    attribute = parts[-1]
    inset = None
    if len(parts) == 3 and parts[1] == "margins":
        inset = view.margins
    return edge(view, attribute, inset, axis_vars)


def edge(view, attribute, inset, axis_vars):
    horizontal = attribute in HORIZONTAL
    origin, size = axis_vars(view, horizontal)
    low, high = 0.0, 0.0
    if inset is not None:
        low, high = (inset[1], inset[3]) if horizontal else (inset[0], inset[2])
    if attribute in ("leading", "left", "top"):
        return origin + low
    if attribute in ("trailing", "right", "bottom"):
        return origin + size - high
    if attribute in ("centerX", "centerY"):
        return origin + low + (size - low - high) / 2.0
    return size - low - high


def solve_case(case):
    root = case.views["root"]
    solved = {}

    def solve_axis(horizontal):
        solver = kiwi.Solver()
        variables = {}
        for name, v in case.views.items():
            o = kiwi.Variable(name + (".x" if horizontal else ".y"))
            s = kiwi.Variable(name + (".w" if horizontal else ".h"))
            variables[name] = (o, s)
            solver.addConstraint(s >= 0)
            index = 0 if horizontal else 1
            if v.frame is not None and not (v is root and case.fit and not horizontal):
                parent_origin = variables[v.parent.name][0] if v.parent else 0
                solver.addConstraint(o == parent_origin + v.frame[index])
                solver.addConstraint(s == v.frame[index + 2])
            if v is root and case.fit and not horizontal:
                solver.addConstraint(o == 0)
                solver.addConstraint((s == 0) | strength(50))
            intrinsic = None
            if v.intrinsic is not None:
                intrinsic = v.intrinsic[index]
            if v.wrap is not None:
                intrinsic = v.wrap[0] if horizontal else wrapped_height(v, solved[name][2])
            if intrinsic is not None and intrinsic >= 0:
                solver.addConstraint((s <= intrinsic) | strength(v.hug[index]))
                solver.addConstraint((s >= intrinsic) | strength(v.compress[index]))

        def axis_vars(v, h):
            if h == horizontal:
                return variables[v.name]
            # The other axis, already solved (a height from a width).
            x, y, w, hh = solved[v.name]
            return (x, w) if h else (y, hh)

        for words in case.constraints:
            lhs_text, relation = words[0], words[1]
            lhs_horizontal = lhs_text.split(".")[-1] in HORIZONTAL
            if lhs_horizontal != horizontal:
                continue
            lhs = parse_term(case, lhs_text, axis_vars)
            rest = words[2:]
            priority = 1000.0
            if rest and rest[-1].startswith("@"):
                priority = float(rest[-1][1:])
                rest = rest[:-1]
            rhs = 0.0
            multiplier = 1.0
            constant = 0.0
            i = 0
            if rest and not _is_number(rest[0]):
                rhs = parse_term(case, rest[0], axis_vars)
                i = 1
            elif rest:
                constant = float(rest[0])
                i = 1
            while i < len(rest):
                if rest[i] == "*":
                    multiplier = float(rest[i + 1])
                elif rest[i] == "+":
                    constant += float(rest[i + 1])
                elif rest[i] == "-":
                    constant -= float(rest[i + 1])
                i += 2
            expression = rhs * multiplier + constant
            if relation == "==":
                c = lhs == expression
            elif relation == "<=":
                c = lhs <= expression
            else:
                c = lhs >= expression
            solver.addConstraint(c | strength(priority))
        solver.updateVariables()
        for name, (o, s) in variables.items():
            frame = solved.setdefault(name, [0.0, 0.0, 0.0, 0.0])
            if horizontal:
                frame[0], frame[2] = o.value(), s.value()
            else:
                frame[1], frame[3] = o.value(), s.value()

    solve_axis(True)
    solve_axis(False)
    for name, (x, y, w, h) in solved.items():
        print("frame %s %s %.4f %.4f %.4f %.4f" % (case.name, name, x, y, w, h))
    if case.fit:
        print("fitted %s %.4f" % (case.name, solved["root"][3]))


def _is_number(text):
    try:
        float(text)
        return True
    except ValueError:
        return False


def main():
    for case in parse(sys.argv[1]):
        if case.skip:
            continue
        try:
            solve_case(case)
        except kiwi.UnsatisfiableConstraint:
            print("unsatisfiable %s" % case.name)


if __name__ == "__main__":
    main()
