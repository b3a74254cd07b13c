// quelmo-screens [options] [names…]: draws every catalogue entry in every
// variant (phone and pad, light and dark, en and de) into the output folder,
// audits each drawing and writes index.html, one page with all of them.
//
// Each entry and variant runs in a process of its own, forked from this one
// before it touches anything of the interface, so the screen size, the
// appearance and the language of one never leak into another, and a crash
// costs one drawing. Up to one process per core runs at a time.

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Platform/CoreGraphics/CGImage.hpp"
#include "Platform/Foundation/Data.hpp"
#include "Platform/UIKitHost/UIHostOptions.hpp"
#include "tools/screens/ScreenCatalogue.hpp"
#include "tools/screens/ScreenIndexPage.hpp"
#include "tools/screens/ScreenServiceControl.hpp"

namespace fs = std::filesystem;
using namespace quelmoscreens;

namespace {

// Printed to stdout for --help, and to stderr after the message of each usage error.
constexpr std::string_view usage =
    "usage: quelmo-screens [--audit] [--output DIR] [--jobs N] [--device phone|pad]… [--appearance light|dark]…\n"
    "                      [--language en|de]… [--variant DEVICE-APPEARANCE-LANGUAGE]… [--region CC] [--list]\n"
    "                      [SCREEN | SCREEN/STATE]…\n"
    "  Draws the catalogue's screens in every state and variant into DIR (default: screens) with index.html.\n"
    "  --audit      exits 1 when any drawing has a finding or a state could not be built, listing them\n"
    "  --jobs N     processes at a time (default: the cores this process may use)\n"
    "  --device, --appearance, --language restrict the variants (each may repeat)\n"
    "  --variant    draws only the variants named (\"phone-light-en\"; may repeat)\n"
    "  --region     the device's region (default CH: each language with the listing service's country)\n"
    "  --list       prints the entries and exits\n"
    "  The main bundle is QUELMO_MAIN_BUNDLE, else QuelmoApp.resources beside the program;\n"
    "  entries that need the listing service reach it at apiBaseUrl.\n";

// The parsed command line. An empty set or an empty names list means no restriction, so a run
// without arguments draws everything. The single value options keep the last one given, while the
// sets and names gather repeats.
struct CatalogueOptions {
    bool audit = false;
    bool list = false;
    fs::path output = "screens";
    // 0 means not given; main then takes coresAvailable(). The parser refuses 0 and below, so the
    // two cases can't be confused.
    int jobs = 0;
    std::set<ScreenDevice> devices;
    std::set<ScreenAppearance> appearances;
    std::set<std::string> languages;
    std::set<std::string> variants;
    std::string region;
    std::vector<std::string> names;
};

// Returns the exit status 2, so main can leave with "return usageError(…)". Status 1 is kept for
// an audit that found something.
int usageError(const std::string& message) {
    std::cerr << "quelmo-screens: " << message << "\n" << usage;
    return 2;
}

// Counts the cores in this process's affinity mask, not those of the machine: started under
// "taskset -c 0,1" it gives 2 on a machine of any size. It never gives less than 1, as the loop in
// main could start nothing with 0.
int coresAvailable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return 1;
}

// Linux's link to the running executable, which holds however the program was started. On failure
// the path is empty, and the bundle beside it is then looked for relative to the working
// directory.
fs::path programPath() {
    std::error_code error;
    auto path = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : path;
}

// Names match whole, never by prefix: a screen's name takes all its states, "screen/state" takes
// just the one.
bool entryIsNamed(const ScreenEntry& entry, const std::vector<std::string>& names) {
    if (names.empty()) return true;
    return std::any_of(names.begin(), names.end(), [&entry](const std::string& name) {
        return name == entry.screen || name == entry.screen + "/" + entry.state;
    });
}

/// One entry drawn in one variant, in a process of its own.
struct ScreenJob {
    // Points into the catalogue in main and isn't owned, so the catalogue must outlive the jobs
    // and stay unchanged.
    const ScreenEntry* entry = nullptr;
    ScreenVariant variant;
    // The path below the output folder without an extension. The drawing, the report and the log
    // share it, and it is how the parent finds what the child wrote.
    std::string stem;
    // Set by the parent after the fork, so it is still 0 in the child's own copy of the job.
    pid_t pid = 0;
    // The raw status from waitpid, not an exit code; endOfProcess takes it apart.
    int status = 0;
};

/// The child's whole life: prepare, build, draw, audit, write; never returns.
[[noreturn]] void runScreenJob(const ScreenJob& job, const fs::path& output, const std::string& mainBundle,
                               const fs::path& home, const std::string& region) {
    // The system's log lines of this drawing go to its log file, not the terminal.
    const auto log = (output / (job.stem + ".log")).string();
    // When the log can't be opened the drawing goes on, and its output stays on the streams
    // inherited from the parent. O_CLOEXEC doesn't carry over to the copies dup2 makes, so stdout
    // and stderr stay open across an exec.
    int descriptor = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor >= 0) {
        ::dup2(descriptor, STDOUT_FILENO);
        ::dup2(descriptor, STDERR_FILENO);
        ::close(descriptor);
    }
    std::error_code error;
    fs::create_directories(home, error);
    // Has to come before runScreenEntry, which builds the entry under the variant, home folder and
    // region set here.
    prepareScreenProcess(job.variant, {.mainBundlePath = mainBundle, .homePath = home.string(), .region = region});
    auto result = runScreenEntry(*job.entry, job.variant);
    // An entry without an image still gets a report, so its failures reach the index page. A
    // drawing that can't be written becomes one more failure in the same report.
    if (result.image) {
        auto png = coregraphics::pngData(*result.image);
        if (auto written = png.writeToFile((output / (job.stem + ".png")).string(), true); !written)
            result.failures.push_back("cannot write the drawing: " + written.error()->localizedDescription());
    }
    // Written last, once the drawing has been tried, because it carries that outcome too. A child
    // that dies earlier leaves no report, which the parent counts as a failure.
    bool reported = writeScreenShotReport((output / (job.stem + ".txt")).string(), result.findings, result.failures);
    // _exit skips the flushing a normal exit does, so without these two calls buffered log lines
    // would be lost.
    std::fflush(stdout);
    std::fflush(stderr);
    // The deliberately leaked shared instances need no tearing down: the drawing is written.
    ::_exit(reported ? 0 : 3);
}

// Turns a waitpid status into a failure message, or an empty string for a process that ended with
// 0. A child that couldn't write its report exits with 3 and gives "its process ended with status
// 3; see the log".
std::string endOfProcess(int status) {
    if (WIFSIGNALED(status)) {
        int signal = WTERMSIG(status);
        const char* name = ::strsignal(signal);
        return "its process crashed (signal " + std::to_string(signal) + (name ? std::string(", ") + name : "") +
               "); see the log";
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "its process ended with status " + std::to_string(WEXITSTATUS(status)) + "; see the log";
    return {};
}

}  // namespace

int main(int argc, char* argv[]) {
    CatalogueOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the loop doesn't
        // read it again as an option or a name. For "--jobs 4" at indices 1 and 2, i becomes 2
        // here and the loop goes on at 3. Gives nullopt when the option is the last argument.
        auto value = [&](const char* option) -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            (void)option;
            return std::string(argv[++i]);
        };
        if (argument == "--audit") {
            options.audit = true;
        } else if (argument == "--list") {
            options.list = true;
        } else if (argument == "--help" || argument == "-h") {
            std::cout << usage;
            return 0;
        } else if (argument == "--output") {
            auto v = value("--output");
            if (!v) return usageError("--output needs a folder");
            options.output = *v;
        } else if (argument == "--jobs") {
            auto v = value("--jobs");
            // A missing value, "0" and text without a number all come out as 0, so the one check
            // below refuses them together.
            int jobs = v ? std::atoi(v->c_str()) : 0;
            if (jobs <= 0) return usageError("--jobs needs a positive number");
            options.jobs = jobs;
        } else if (argument == "--device") {
            auto v = value("--device");
            auto device = v ? screenDeviceFromRawValue(*v) : std::nullopt;
            if (!device) return usageError("--device is phone or pad");
            options.devices.insert(*device);
        } else if (argument == "--appearance") {
            auto v = value("--appearance");
            auto appearance = v ? screenAppearanceFromRawValue(*v) : std::nullopt;
            if (!appearance) return usageError("--appearance is light or dark");
            options.appearances.insert(*appearance);
        } else if (argument == "--language") {
            auto v = value("--language");
            if (!v || (*v != "en" && *v != "de")) return usageError("--language is en or de");
            options.languages.insert(*v);
        } else if (argument == "--region") {
            // The host's own reading of the option, so both take the same codes.
            auto v = value("--region");
            // A missing value is parsed as an empty string, and the check of v below refuses it
            // whatever the parser said.
            auto parsed = uikithost::parseHostOptions({"--region", v.value_or("")});
            if (!v || !parsed) return usageError("--region is a country code as CH or DE");
            options.region = parsed.value().region;
        } else if (argument == "--variant") {
            auto v = value("--variant");
            // Kept in a local so that begin() and end() below belong to the same container.
            const auto all = allScreenVariants();
            if (!v || std::none_of(all.begin(), all.end(), [&](const auto& variant) { return variant.name() == *v; }))
                return usageError("--variant is DEVICE-APPEARANCE-LANGUAGE, as phone-light-en or pad-dark-de");
            options.variants.insert(*v);
        } else if (argument.starts_with("-")) {
            // Must stay after the known options. Everything else that doesn't start with a dash is
            // a screen or state name, checked once the catalogue exists.
            return usageError("unknown option " + argument);
        } else {
            options.names.push_back(argument);
        }
    }

    auto catalogue = makeScreenCatalogue();
    // Filled by walking the catalogue, not the names, so the order is the catalogue's and an entry
    // named twice, by its screen and by its state, is drawn once.
    std::vector<const ScreenEntry*> entries;
    for (const auto& entry : catalogue.entries()) {
        if (entryIsNamed(entry, options.names)) entries.push_back(&entry);
    }
    // Each name must match something, so a misspelt one ends the run instead of being passed over
    // beside valid ones. This also holds with --list, which comes after it.
    for (const auto& name : options.names) {
        bool known = std::any_of(catalogue.entries().begin(), catalogue.entries().end(), [&name](const auto& entry) {
            return name == entry.screen || name == entry.screen + "/" + entry.state;
        });
        if (!known) return usageError("no screen or state is named " + name + " (--list shows them)");
    }
    if (options.list) {
        for (const auto* entry : entries)
            std::cout << entry->screen << "/" << entry->state << "  " << entry->summary << "\n";
        return 0;
    }
    // The filters combine: a variant must pass each one that was given. With "--device phone
    // --language de" the eight variants shrink to phone-light-de and phone-dark-de.
    std::vector<ScreenVariant> variants;
    for (const auto& variant : allScreenVariants()) {
        if (!options.devices.empty() && !options.devices.count(variant.device)) continue;
        if (!options.appearances.empty() && !options.appearances.count(variant.appearance)) continue;
        if (!options.languages.empty() && !options.languages.count(variant.language)) continue;
        if (!options.variants.empty() && !options.variants.count(variant.name())) continue;
        variants.push_back(variant);
    }

    std::string mainBundle;
    // A variable that is set but empty counts as not set.
    if (const char* named = std::getenv("QUELMO_MAIN_BUNDLE"); named && *named) {
        mainBundle = named;
    } else {
        mainBundle = (programPath().parent_path() / "QuelmoApp.resources").string();
    }
    if (!fs::is_directory(mainBundle)) {
        std::cerr << "quelmo-screens: the main bundle " << mainBundle << " is no folder\n";
        return 2;
    }

    // The faults the entries need, once for the whole run.
    const char* apiBaseUrl = std::getenv("apiBaseUrl");
    // A set, so a fault that several entries share is posted once.
    std::set<std::string> faults;
    for (const auto* entry : entries) {
        for (const auto& fault : entry->serviceFaults) faults.insert(fault.json);
    }
    for (const auto& fault : faults) {
        // Without a service address no fault is posted, and the entries are drawn all the same.
        if (!apiBaseUrl || !*apiBaseUrl) break;
        if (auto posted = postListingServiceControl(apiBaseUrl, "faults", fault); !posted) {
            std::cerr << "quelmo-screens: " << posted.error()->localizedDescription() << "\n";
            return 2;
        }
    }

    std::error_code error;
    fs::create_directories(options.output, error);
    std::vector<ScreenJob> jobs;
    for (const auto* entry : entries) {
        fs::create_directories(options.output / entry->screen, error);
        for (const auto& variant : variants) {
            ScreenJob job;
            job.entry = entry;
            job.variant = variant;
            job.stem = screenShotStem(entry->screen, entry->state, variant);
            // Files of an earlier run have to go first: the parent judges a drawing by which files
            // exist afterwards, and an old .png would pass for the result of a child that crashed.
            for (const char* extension : {".png", ".txt", ".log"})
                fs::remove(options.output / (job.stem + extension), error);
            jobs.push_back(job);
        }
    }

    // Each drawing's sandbox starts empty: nothing one state stored (an opt-out, a shown coach mark) leaks.
    std::string homesPattern = (fs::temp_directory_path() / "quelmo-screens-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X in the string itself, so homesPattern holds
    // the real folder from here on.
    if (::mkdtemp(homesPattern.data()) == nullptr) {
        std::perror("quelmo-screens: mkdtemp");
        return 2;
    }
    const fs::path homes = homesPattern;

    const int parallel = options.jobs > 0 ? options.jobs : coresAvailable();
    // Maps each live child to its index in jobs, since waitpid reports only a pid and children end
    // in any order.
    std::map<pid_t, std::size_t> running;
    // next is the first job not yet started, done the number of children collected. The run ends
    // when done reaches the number of jobs, not when the last one has started.
    std::size_t next = 0, done = 0;
    std::cout << "quelmo-screens: " << jobs.size() << " drawings of " << entries.size() << " states, " << parallel
              << " at a time, into " << options.output.string() << "\n"
              << std::flush;
    while (done < jobs.size()) {
        // Tops up to the limit. With 10 jobs and 4 at a time, four start at once, and then each
        // child that ends lets one more start until next is 10.
        while (next < jobs.size() && static_cast<int>(running.size()) < parallel) {
            // A fork copies unwritten stdio buffers too. Without this the child's own flush would
            // write the parent's pending text a second time.
            std::fflush(nullptr);
            pid_t pid = ::fork();
            if (pid < 0) {
                std::perror("quelmo-screens: fork");
                return 2;
            }
            if (pid == 0)
                runScreenJob(jobs[next], options.output, mainBundle, homes / std::to_string(next), options.region);
            jobs[next].pid = pid;
            // Stores the job's index and then steps to the next job.
            running[pid] = next++;
        }
        int status = 0;
        // Waits for whichever child ends first, so a slow drawing holds up only its own slot.
        pid_t ended = ::waitpid(-1, &status, 0);
        if (ended < 0) {
            if (errno == EINTR) continue;
            std::perror("quelmo-screens: waitpid");
            return 2;
        }
        auto found = running.find(ended);
        // A child that isn't in the map is none of the jobs and must not count as done, or the
        // loop would end with drawings still running.
        if (found == running.end()) continue;
        jobs[found->second].status = status;
        running.erase(found);
        ++done;
    }

    // Only after the loop, when every child has been collected and none still uses its home
    // folder.
    fs::remove_all(homes, error);

    std::vector<ScreenShot> shots;
    std::size_t findingCount = 0, failureCount = 0;
    // Goes through jobs in the order they were made, entry by entry and variant by variant, so the
    // page doesn't depend on which child finished first.
    for (const auto& job : jobs) {
        ScreenShot shot;
        shot.screen = job.entry->screen;
        shot.state = job.entry->state;
        shot.summary = job.entry->summary;
        shot.variant = job.variant;
        // The path stays relative to the output folder, where index.html lies too.
        if (fs::exists(options.output / (job.stem + ".png"))) shot.image = job.stem + ".png";
        const auto log = options.output / (job.stem + ".log");
        if (fs::exists(log) && fs::file_size(log, error) > 0) {
            shot.log = job.stem + ".log";
        } else {
            // An empty log says nothing, so it is deleted and shot.log stays unset.
            fs::remove(log, error);
        }
        if (!readScreenShotReport((options.output / (job.stem + ".txt")).string(), shot))
            shot.failures.push_back("no report was written");
        // Added to whatever the report held. A child that crashes before its report therefore
        // counts as two failures: the missing report and the signal.
        if (auto ended = endOfProcess(job.status); !ended.empty()) shot.failures.push_back(ended);
        // Only for a child that ended well and reported no failure, yet left no image; otherwise
        // the reason is already listed.
        if (shot.image.empty() && shot.failures.empty()) shot.failures.push_back("nothing was drawn");
        // Counted after all the failures above were added, since these totals decide the exit
        // status under --audit.
        findingCount += shot.findings.size();
        failureCount += shot.failures.size();
        shots.push_back(std::move(shot));
    }
    const auto index = options.output / "index.html";
    {
        std::ofstream page(index, std::ios::trunc);
        page << screenIndexPage(shots);
        // Writes to the stream can fail unnoticed in its buffer; the flush brings a full disk or
        // an unwritable folder to light, as well as a file that never opened.
        if (!page.flush()) {
            std::cerr << "quelmo-screens: cannot write " << index.string() << "\n";
            return 2;
        }
    }
    std::cout << "quelmo-screens: " << shots.size() << " drawings, " << findingCount << " findings, " << failureCount
              << " failures; " << index.string() << "\n";
    // A state that could not be built is always told; the audit's findings only when asked for.
    for (const auto& shot : shots) {
        for (const auto& failure : shot.failures)
            std::cout << shot.screen << "/" << shot.state << " " << shot.variant.name() << ": failure: " << failure
                      << "\n";
        if (!options.audit) continue;
        for (const auto& finding : shot.findings)
            std::cout << shot.screen << "/" << shot.state << " " << shot.variant.name() << ": " << finding << "\n";
    }
    // Without --audit the status is 0 even when failures were printed above; with it, a single
    // finding or failure gives 1.
    if (!options.audit) return 0;
    return findingCount + failureCount == 0 ? 0 : 1;
}
