// The resolver's frames against a Cassowary solver's for the same constraint systems: the cases
// in Tests/Layout/*.layout and seeded random systems of the forms the resolver supports, solved
// by Tests/Layout/solve_with_kiwisolver.py as a child process.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/Tests/UIKitFixture.hpp"
#include "Platform/UIKit/UIView.hpp"
#include "TestSupport/ChildProcess.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using namespace uikit;
using uikit::test::UIKitTest;

// Content with an intrinsic size, or text of one line `wrapWidth` wide that wraps into lines of
// `lineHeight` at a narrower width (measured at its bounds, as a label without a preferred width is).
class ContentView : public UIView {
public:
    std::optional<CGSize> intrinsic;
    std::optional<std::pair<CGFloat, CGFloat>> wrap;

    CGSize intrinsicContentSize() const override {
        if (wrap) return {wrap->first, heightAt(bounds().width())};
        return intrinsic.value_or(CGSize{UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric});
    }
    CGSize intrinsicContentSizeForWidth(CGFloat width) const override {
        if (wrap) return {wrap->first, heightAt(width)};
        return intrinsicContentSize();
    }

private:
    CGFloat heightAt(CGFloat width) const {
        if (width <= 0) return wrap->second;
        return wrap->second * std::max<CGFloat>(1, std::ceil(wrap->first / width - 1e-9));
    }
};

struct LayoutCase {
    std::string name;
    std::string text;  // the case's lines, for the solver
    bool fit = false;
    std::string unsupported;  // a reason the resolver reports instead of laying out
    std::vector<std::string> lines;
};

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line.substr(0, line.find('#')));
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::vector<LayoutCase> parseCases(const std::string& text) {
    std::vector<LayoutCase> cases;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        auto w = words(line);
        if (w.empty()) continue;
        if (w[0] == "case") {
            cases.push_back({w.at(1), {}, false, {}, {}});
        } else if (cases.empty()) {
            ADD_FAILURE() << "a line before the first case: " << line;
            continue;
        }
        auto& c = cases.back();
        c.text += line + "\n";
        if (w[0] == "fit") c.fit = true;
        if (w[0] == "unsupported") {
            auto at = line.find("unsupported") + 12;
            c.unsupported = at < line.size() ? line.substr(at) : "";
        }
        c.lines.push_back(line);
    }
    return cases;
}

NSLayoutAttribute attributeNamed(const std::string& name) {
    static const std::map<std::string, NSLayoutAttribute> names = {
        {"leading", NSLayoutAttribute::leading},
        {"trailing", NSLayoutAttribute::trailing},
        {"left", NSLayoutAttribute::left},
        {"right", NSLayoutAttribute::right},
        {"top", NSLayoutAttribute::top},
        {"bottom", NSLayoutAttribute::bottom},
        {"width", NSLayoutAttribute::width},
        {"height", NSLayoutAttribute::height},
        {"centerX", NSLayoutAttribute::centerX},
        {"centerY", NSLayoutAttribute::centerY},
        {"firstBaseline", NSLayoutAttribute::firstBaseline},
        {"lastBaseline", NSLayoutAttribute::lastBaseline},
    };
    auto it = names.find(name);
    EXPECT_NE(it, names.end()) << "unknown attribute " << name;
    return it == names.end() ? NSLayoutAttribute::notAnAttribute : it->second;
}

bool isNumber(const std::string& s) {
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return !s.empty() && end == s.c_str() + s.size();
}

// The views of one case, built and laid out by the resolver.
struct BuiltCase {
    std::map<std::string, UIViewPtr> views;
    UIViewPtr root;
    CGFloat fittedHeight = 0;
    std::vector<std::string> reports;

    CGRect frameInRoot(const std::string& name) const {
        const auto& v = views.at(name);
        return v == root ? v->frame() : v->convertRectToView(v->bounds(), root);
    }
};

void applyOptions(UIView& view, const std::vector<std::string>& w, std::size_t i) {
    auto* content = dynamic_cast<ContentView*>(&view);
    auto num = [&](std::size_t k) { return std::stod(w.at(k)); };
    while (i < w.size()) {
        const auto& o = w[i];
        if (o == "frame") {
            view.setFrame({num(i + 1), num(i + 2), num(i + 3), num(i + 4)});
            i += 5;
        } else if (o == "intrinsic" && content) {
            content->intrinsic = CGSize{num(i + 1), num(i + 2)};
            i += 3;
        } else if (o == "wrap" && content) {
            content->wrap = std::make_pair(num(i + 1), num(i + 2));
            i += 3;
        } else if (o == "hug") {
            view.setContentHuggingPriority(float(num(i + 1)), UILayoutConstraintAxis::horizontal);
            view.setContentHuggingPriority(float(num(i + 2)), UILayoutConstraintAxis::vertical);
            i += 3;
        } else if (o == "compress") {
            view.setContentCompressionResistancePriority(float(num(i + 1)), UILayoutConstraintAxis::horizontal);
            view.setContentCompressionResistancePriority(float(num(i + 2)), UILayoutConstraintAxis::vertical);
            i += 3;
        } else if (o == "margins") {
            view.setLayoutMargins({num(i + 1), num(i + 2), num(i + 3), num(i + 4)});
            i += 5;
        } else {
            ADD_FAILURE() << "unknown view option " << o;
            return;
        }
    }
}

BuiltCase build(const LayoutCase& c) {
    BuiltCase b;
    std::vector<NSLayoutConstraintPtr> constraints;
    auto item = [&](const std::string& term, NSLayoutAttribute& attribute) -> NSLayoutItem {
        auto first = term.find('.');
        auto last = term.rfind('.');
        attribute = attributeNamed(term.substr(last + 1));
        auto view = b.views.at(term.substr(0, first));
        if (first != last) return {{}, view->layoutMarginsGuide()};
        return {view, {}};
    };
    for (const auto& line : c.lines) {
        auto w = words(line);
        if (w[0] == "root") {
            b.root = UIView::create({0, 0, std::stod(w.at(1)), std::stod(w.at(2))});
            b.views["root"] = b.root;
            applyOptions(*b.root, w, 3);
        } else if (w[0] == "view") {
            auto v = std::make_shared<ContentView>();
            bool framed = std::find(w.begin(), w.end(), "frame") != w.end();
            v->setTranslatesAutoresizingMaskIntoConstraints(framed);
            b.views.at(w.at(3))->addSubview(v);
            b.views[w.at(1)] = v;
            applyOptions(*v, w, 4);
        } else if (w[0] == "c") {
            NSLayoutAttribute a1{}, a2 = NSLayoutAttribute::notAnAttribute;
            auto first = item(w.at(1), a1);
            auto relation = w.at(2) == "=="   ? NSLayoutRelation::equal
                            : w.at(2) == "<=" ? NSLayoutRelation::lessThanOrEqual
                                              : NSLayoutRelation::greaterThanOrEqual;
            NSLayoutItem second;
            CGFloat multiplier = 1, constant = 0;
            UILayoutPriority priority = UILayoutPriorityRequired;
            std::size_t i = 3;
            if (i < w.size() && !isNumber(w[i]) && w[i][0] != '@') {
                second = item(w[i++], a2);
            } else if (i < w.size() && isNumber(w[i])) {
                constant = std::stod(w[i++]);
            }
            for (; i < w.size(); ++i) {
                if (w[i] == "*")
                    multiplier = std::stod(w.at(++i));
                else if (w[i] == "+")
                    constant += std::stod(w.at(++i));
                else if (w[i] == "-")
                    constant -= std::stod(w.at(++i));
                else if (w[i][0] == '@')
                    priority = std::stof(w[i].substr(1));
            }
            auto constraint =
                NSLayoutConstraint::constraintWithItem(first, a1, relation, second, a2, multiplier, constant);
            constraint->setPriority(priority);
            constraints.push_back(constraint);
        }
    }
    NSLayoutConstraint::activateConstraints(constraints);
    auto before = unresolvedConstraintReports().size();
    if (c.fit) {
        auto width = b.root->frame().width();
        b.fittedHeight =
            b.root->systemLayoutSizeFittingSize({width, 0}, UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel)
                .height;
        b.root->setFrame({0, 0, width, b.fittedHeight});
    }
    b.root->layoutIfNeeded();
    auto reports = unresolvedConstraintReports();
    b.reports.assign(reports.begin() + static_cast<std::ptrdiff_t>(before), reports.end());
    return b;
}

std::string pythonWithKiwisolver() {
    return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

struct Solved {
    std::map<std::string, std::map<std::string, CGRect>> frames;
    std::map<std::string, CGFloat> fitted;
    std::set<std::string> unsatisfiable;
};

// Runs the solver over `text`; fails the test with the reason when python or kiwisolver is missing.
std::optional<Solved> solveWithCassowary(const std::string& text) {
    auto file = quelmo::test::testHome() + "/cases.layout";
    std::ofstream(file) << text;
    auto script = quelmo::test::sourcePath("Platform/UIKit/Tests/Layout/solve_with_kiwisolver.py");
    auto child = quelmo::test::ChildProcess::start({pythonWithKiwisolver(), script, file}, {.noInput = true});
    if (!child) {
        ADD_FAILURE() << "python3 cannot be started: install python3 and python3-kiwisolver (scripts/bootstrap)";
        return std::nullopt;
    }
    auto status = child->wait(std::chrono::steady_clock::now() + std::chrono::minutes(5));
    if (status != 0) {
        ADD_FAILURE() << "the Cassowary solver failed (python3 with python3-kiwisolver is needed; scripts/bootstrap "
                         "installs it):\n"
                      << child->output();
        return std::nullopt;
    }
    Solved solved;
    std::istringstream out(child->output());
    for (std::string line; std::getline(out, line);) {
        auto w = words(line);
        if (w.size() == 7 && w[0] == "frame") {
            solved.frames[w[1]][w[2]] = {std::stod(w[3]), std::stod(w[4]), std::stod(w[5]), std::stod(w[6])};
        } else if (w.size() == 3 && w[0] == "fitted") {
            solved.fitted[w[1]] = std::stod(w[2]);
        } else if (w.size() == 2 && w[0] == "unsatisfiable") {
            solved.unsatisfiable.insert(w[1]);
        }
    }
    return solved;
}

bool near(CGFloat a, CGFloat b) { return std::abs(a - b) <= 0.5; }

std::string describe(const CGRect& r) {
    std::ostringstream out;
    out << "(" << r.minX() << " " << r.minY() << " " << r.width() << " " << r.height() << ")";
    return out.str();
}

// Lays out every case and compares with the solver; an unsupported one must be reported instead.
void compareWithCassowary(const std::vector<LayoutCase>& cases) {
    std::string text;
    for (const auto& c : cases) text += c.text;
    auto solved = solveWithCassowary(text);
    if (!solved) return;
    for (const auto& c : cases) {
        SCOPED_TRACE("case " + c.name + "\n" + c.text);
        auto built = build(c);
        if (!c.unsupported.empty()) {
            bool found = std::any_of(built.reports.begin(), built.reports.end(),
                                     [&](const std::string& r) { return r.find(c.unsupported) != std::string::npos; });
            std::string all;
            for (const auto& r : built.reports) all += r + "\n";
            EXPECT_TRUE(found) << "expected a report with \"" << c.unsupported << "\", got:\n" << all;
            continue;
        }
        for (const auto& r : built.reports) ADD_FAILURE() << "unexpected report: " << r;
        ASSERT_FALSE(solved->unsatisfiable.count(c.name)) << "the solver finds the system unsatisfiable";
        auto it = solved->frames.find(c.name);
        ASSERT_NE(it, solved->frames.end()) << "the solver gave no frames";
        for (const auto& [name, expected] : it->second) {
            auto actual = built.frameInRoot(name);
            EXPECT_TRUE(near(actual.minX(), expected.minX()) && near(actual.minY(), expected.minY()) &&
                        near(actual.width(), expected.width()) && near(actual.height(), expected.height()))
                << name << ": resolver " << describe(actual) << ", Cassowary " << describe(expected);
        }
        if (c.fit) {
            EXPECT_TRUE(near(built.fittedHeight, solved->fitted[c.name]))
                << "fitted height: resolver " << built.fittedHeight << ", Cassowary " << solved->fitted[c.name];
        }
    }
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- seeded random systems of the supported kinds ----

class RandomSystems {
public:
    explicit RandomSystems(unsigned seed) : random_(seed) {}

    std::string next(int index) {
        std::ostringstream out;
        const int width = 280 + pick(4) * 40;
        out << "case random-" << index << "\nroot " << width << " 400 margins " << pick(3) * 8 << " " << 8 + pick(3) * 4
            << " " << pick(3) * 8 << " " << 8 + pick(3) * 4 << "\n";
        switch (pick(4)) {
            case 0:
                row(out);
                break;
            case 1:
                clamped(out);
                break;
            case 2:
                proportional(out);
                break;
            default:
                nested(out);
                break;
        }
        return out.str();
    }

private:
    int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
    template <class T>
    void shuffle(std::vector<T>& v) {
        for (std::size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[static_cast<std::size_t>(pick(int(i)))]);
    }
    std::string edge(const char* side) {
        return pick(2) ? std::string("root.") + side : std::string("root.margins.") + side;
    }

    // Two to four views edge to edge between the root's edges, with distinct priorities.
    void row(std::ostringstream& out) {
        int n = 2 + pick(3);
        std::vector<int> hugs = {200, 250, 251, 300, 490}, compressions = {700, 740, 750, 760, 800};
        shuffle(hugs);
        shuffle(compressions);
        int flexible = pick(n + 2) - 1;  // the gap (0…n) that may grow, if any
        for (int i = 0; i < n; ++i) {
            out << "view v" << i << " in root intrinsic " << 20 + pick(12) * 15 << " " << 10 + pick(5) * 6 << " hug "
                << hugs[std::size_t(i)] << " 250 compress " << compressions[std::size_t(i)] << " 750\n";
            out << "c v" << i << ".top == " << edge("top") << " + " << pick(40) << "\n";
        }
        out << "c v0.leading " << (flexible == 0 ? ">=" : "==") << " " << edge("leading") << " + " << pick(3) * 8
            << "\n";
        for (int i = 1; i < n; ++i) {
            if (pick(2)) {
                out << "c v" << i << ".leading " << (flexible == i ? ">=" : "==") << " v" << i - 1 << ".trailing + "
                    << pick(3) * 4 << "\n";
            } else {
                out << "c v" << i - 1 << ".trailing " << (flexible == i ? "<=" : "==") << " v" << i << ".leading - "
                    << pick(3) * 4 << "\n";
            }
        }
        out << "c v" << n - 1 << ".trailing " << (flexible == n ? "<=" : "==") << " " << edge("trailing") << " - "
            << pick(3) * 8 << "\n";
    }

    // One view against a required edge, a maximum and an optional wish.
    void clamped(std::ostringstream& out) {
        out << "view a in root intrinsic " << 50 + pick(20) * 25 << " " << 20 + pick(4) * 10 << "\n";
        out << "c a.leading == " << edge("leading") << " + " << pick(4) * 4 << "\n";
        out << "c a.trailing <= " << edge("trailing") << " - " << pick(4) * 4 << "\n";
        if (pick(2)) out << "c a.width <= " << 100 + pick(10) * 30 << " @" << (pick(2) ? 760 : 740) << "\n";
        if (pick(2)) out << "c a.width >= " << 40 + pick(4) * 10 << "\n";
        out << "c a.top == " << edge("top") << " + " << pick(30) << "\n";
        if (pick(2)) out << "c a.height == a.width * 0.5 @" << 700 + pick(2) * 100 << "\n";
    }

    // Sizes in proportion to the root's, centred, and a view below another.
    void proportional(std::ostringstream& out) {
        static const char* multipliers[] = {"0.25", "0.5", "0.75", "1"};
        out << "view a in root\nview b in root intrinsic " << 30 + pick(10) * 10 << " 24\n";
        out << "c a.width == root.width * " << multipliers[pick(4)] << " - " << pick(3) * 8 << "\n";
        out << "c a.centerX == root.centerX + " << pick(3) * 5 << "\n";
        out << "c a.height == " << 20 + pick(10) * 5 << "\n";
        out << "c a.centerY == root.centerY - " << pick(50) << "\n";
        out << "c b.top == a.bottom + " << pick(3) * 8 << "\n";
        out << "c b.centerX == a.centerX\n";
    }

    // A framed container holding a view tied to the container and to the root.
    void nested(std::ostringstream& out) {
        out << "view box in root frame " << pick(5) * 10 << " " << pick(5) * 20 << " " << 200 + pick(5) * 10
            << " 200\n";
        out << "view inner in box wrap " << 100 + pick(20) * 20 << " " << 14 + pick(3) * 3 << "\n";
        out << "c inner.leading == " << (pick(2) ? "box.margins.leading" : "root.margins.leading") << " + "
            << pick(3) * 4 << "\n";
        out << "c inner.trailing == box.trailing - " << pick(3) * 8 << "\n";
        out << "c inner.top == " << (pick(2) ? "root.top" : "box.top") << " + " << pick(4) * 10 + 20 << "\n";
    }

    std::mt19937 random_;
};

using UIViewLayoutCassowary = UIKitTest;

TEST_F(UIViewLayoutCassowary, HandWrittenSystemsGiveTheSolversFramesOrTheirReports) {
    std::vector<LayoutCase> cases;
    auto folder = quelmo::test::sourcePath("Platform/UIKit/Tests/Layout");
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".layout") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no case files in " << folder;
    for (const auto& file : files) {
        auto parsed = parseCases(readFile(file));
        cases.insert(cases.end(), parsed.begin(), parsed.end());
    }
    compareWithCassowary(cases);
}

TEST_F(UIViewLayoutCassowary, SeededRandomSystemsGiveTheSolversFrames) {
    RandomSystems systems(58);
    std::string text;
    for (int i = 0; i < 300; ++i) text += systems.next(i);
    compareWithCassowary(parseCases(text));
}

}  // namespace
