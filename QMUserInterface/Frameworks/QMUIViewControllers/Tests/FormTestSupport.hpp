#pragma once
// The process of a form test: the application's resources as the main bundle,
// a Swiss device language, and helpers that build descriptions in code.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/CoreText/CTFontManager.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/Value.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormConfiguration.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/Log/CapturedLog.hpp"
#include "TestSupport/Wait.hpp"

namespace formtest {

using foundation::Value;
using Dict = foundation::Value::Dictionary;
using Array = foundation::Value::Array;

/// The application's resources as the main bundle, and "<language>-CH" as the device's language
/// and locale. Call before anything reads the bundle or a formatter (once per test process).
inline void prepareFormProcess(const std::string& language = "de") {
    foundation::ProcessInfo::processInfo().setEnvironmentOverride(
        std::string(foundation::Bundle::mainBundleEnvironmentKey), quelmo::test::sourcePath("QuelmoApp/Resources"));
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{language + "-CH"});
    foundation::Locale::setCurrent(foundation::Locale(language + "_CH"));
}

/// Installs a manual clock standing at the given moment (seconds since 1970).
inline void clockAt(double secondsSince1970) {
    foundation::Clock::install(
        std::make_shared<foundation::ManualClock>(foundation::Date::withTimeIntervalSince1970(secondsSince1970)));
}

/// A one-section description of the given rows.
inline Dict formWithRows(Array rows) {
    Dict section{{"Rows", Value(std::move(rows))}};
    return Dict{{"Name", "test"}, {"Sections", Value(Array{Value(std::move(section))})}};
}

inline std::shared_ptr<qmuiviewcontrollers::QMUIVCFormConfiguration> parse(const Dict& description) {
    return qmuiviewcontrollers::QMUIVCFormConfiguration::initWithConfigurationData(&description);
}

/// The row of a one-row description; fails the test when it does not parse.
inline std::shared_ptr<qmuiviewcontrollers::QMUIVCFormRow> makeRow(Dict row) {
    auto configuration = parse(formWithRows(Array{Value(std::move(row))}));
    if (!configuration || configuration->sections().empty() || configuration->sections()[0]->extendedRows().empty()) {
        ADD_FAILURE() << "the row did not parse";
        return nullptr;
    }
    // The row's section holds it weakly; keep the configuration with the row for the test.
    static std::vector<std::shared_ptr<qmuiviewcontrollers::QMUIVCFormConfiguration>> kept;
    kept.push_back(configuration);
    return configuration->sections()[0]->extendedRows()[0];
}

/// Receives the core library's log lines while installed.
using CapturedFormLog = quelmo::test::CapturedLog;

/// The brand fonts the screens use, registered for this process.
inline void installBrandFonts() {
    for (const char* file : {"OpenSans-Regular.ttf", "OpenSans-Semibold.ttf", "OpenSans-Bold.ttf"})
        (void)coretext::CTFontManagerRegisterFontsForURL(coretext::bundledFontURL(file),
                                                         coretext::CTFontManagerScope::process);
}

}  // namespace formtest
