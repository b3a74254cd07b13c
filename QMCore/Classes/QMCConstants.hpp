/*
 * Fixed texts, grouped by the area that uses them, plus one numeric version; there is no logic and
 * no mutable state here. Code elsewhere in the library picks a constant by name and passes on or
 * compares its text, as the location provider does with the tracking categories. Each view covers
 * a whole string literal, so it stays valid for the life of the process and may be kept without
 * copying. Comparison is by exact characters, so changing a text also changes what it matches in
 * data already stored under the old one.
 */
#pragma once
// Texts shared by every library that links the core library, so keys, codes and
// names are spelled once. Each is an inline constexpr view: one object per
// process, fixed at build time.

#include <string_view>

namespace qmcore {

/// Home of the general constants; it has no members.
class QMCConstants final {};

// Service environment: the user-defaults key and its two values.
inline constexpr std::string_view kQMCServiceEnvironmentSelector = "ENVIRONMENT_SELECTED";
inline constexpr std::string_view kQMCServiceEnvironmentTEST = "TEST";
inline constexpr std::string_view kQMCServiceEnvironmentPROD = "PROD";

// Language and region.
inline constexpr std::string_view kQMCLanguageDE = "de";
// Language codes are lower case, while the country and currency codes below are upper case. View
// comparison is case-sensitive, so "DE" does not equal kQMCLanguageDE.
inline constexpr std::string_view kQMCLanguageFR = "fr";
inline constexpr std::string_view kQMCLanguageIT = "it";
inline constexpr std::string_view kQMCLanguageEN = "en";
inline constexpr std::string_view kQMCCountryCH = "CH";
inline constexpr std::string_view kQMCCurrencyCHF = "CHF";

// File extensions.
inline constexpr std::string_view kQMCExtensionBundle = "bundle";
// The extensions carry no leading dot; a file name put together by hand has to add it between the
// base name and "plist".
inline constexpr std::string_view kQMCExtensionPlist = "plist";

// Listing object categories.
inline constexpr std::string_view kQMObjectCategoryAPPT = "APPT";
// The category constants start with kQMObject rather than kQMC, so a search for the kQMC prefix
// does not find them.
inline constexpr std::string_view kQMObjectCategoryHOUSE = "HOUSE";
inline constexpr std::string_view kQMObjectCategoryAGRI = "AGRI";
inline constexpr std::string_view kQMObjectCategoryINDUS = "INDUS";
inline constexpr std::string_view kQMObjectCategoryPARK = "PARK";
inline constexpr std::string_view kQMObjectCategoryGARDEN = "GARDEN";
inline constexpr std::string_view kQMObjectCategoryGASTRO = "GASTRO";
inline constexpr std::string_view kQMObjectCategoryPROP = "PROP";
inline constexpr std::string_view kQMObjectCategorySECONDARY = "SECONDARY";

// Platform.
inline constexpr std::string_view kQMCPlatformIdentifierIPHONE = "IPHONE";
// These upper-case words are not what machineModel() returns; its identifiers look like
// "iPhone10,3", so the two cannot be compared directly.
inline constexpr std::string_view kQMCPlatformIdentifierIPAD = "IPAD";

// Contact form.
inline constexpr std::string_view kQMCDefaultContactFormType = "NO_ADDRESS";
inline constexpr std::string_view kQMCFormFieldOptionKeySalutationMr = "MR";
inline constexpr std::string_view kQMCFormFieldOptionKeySalutationMs = "MS";
inline constexpr std::string_view kQMCFormFieldOptionKeySalutationCompany = "COMPANY";

// Stored listing attributes.
inline constexpr std::string_view kQMCRealEstateAttributeRealEstateID = "realEstateID";
inline constexpr std::string_view kQMCRealEstatePictureAttributeNotes = "notes";
inline constexpr std::string_view kQMCRealEstatePictureAttributeIndex = "index";
inline constexpr std::string_view kQMCRealEstateHasUnsubmittedChanges = "hasUnsubmittedChanges";
inline constexpr std::string_view kQMCRealEstateServerTimestamp = "serverTimestamp";
inline constexpr std::string_view kQMCRealEstateUsername = "username";
// The word "Key" belongs to the constant's name only; the text is plain "picFilename1". The same
// holds for the status label below.
inline constexpr std::string_view kQMCRealEstateKeyPicFilename1 = "picFilename1";
inline constexpr std::string_view kQMCRealEstateKeyStatusLabel = "statusLabel";

// General texts.
inline constexpr std::string_view kQMCEmptyString = "";
// A single blank has size 1, so an empty() test does not catch it.
inline constexpr std::string_view kQMCSpaceString = " ";

// Push notifications.
inline constexpr std::string_view kQMCSNSThreadSubscriptionHits = "SNSThreadSubscriptionHits";

// App-health events.
inline constexpr std::string_view kQMCEventAppStart = "AppStart";
inline constexpr std::string_view kQMCEventUrlAdvIdInvalid = "URL_AdvId_invalid";
inline constexpr std::string_view kQMCEventUrlInvalid = "URL_invalid";
inline constexpr std::string_view kQMCEventUrlTrimmed = "URL_trimmed";
// Must stay different from kQMCEventUrlInvalid: "NSURL_invalid" and "URL_invalid" are separate
// events, told apart only by the leading NS.
inline constexpr std::string_view kQMCEventNSUrlI = "NSURL_invalid";
// The prefix has no separator of its own: appending "AppStart" directly gives "AHEAppStart".
inline constexpr std::string_view kQMCEventPrefixAHE = "AHE";
inline constexpr std::string_view kQMCClassName = "Class";
inline constexpr std::string_view kQMCMethodName = "Method";
inline constexpr std::string_view kQMCAdvId = "AdvId";
inline constexpr std::string_view kQMCUrl = "URL";
inline constexpr std::string_view kQMCChoosetype = "choosetype";
inline constexpr std::string_view kQMCAheMessage = "AppHealthMessage";
inline constexpr std::string_view kQMCTestPaternFound = "TestPaternFound";

// Deep links.
inline constexpr std::string_view kQMCRewrittenDeepLink = "rewrittenDeepLink";
// This is the literal word "language", not a language code such as kQMCLanguageDE.
inline constexpr std::string_view kQMCLanguageDeepLink = "language";
// The text is not spelled like the constant's name: it reads "NoParameterlist", with a lower-case
// l.
inline constexpr std::string_view kQMCNoParamListDeepLink = "NoParameterlist";

// Remote configuration.
inline constexpr std::string_view kQMCFIRRCError = "FIRRCError";
inline constexpr std::string_view kQMCFIRRCStatus = "FIRRCStatus";

// Network base: the legacy web-service client's notification, exception and
// verb names. They live here so every library reads them without pulling in
// the client.
inline constexpr std::string_view QMCNReachabilityChangedNotification = "QMCNReachabilityChangedNotification";
inline constexpr std::string_view QMCNSessionManagerNoCompletionHandlerException =
    "QMCNSessionManagerNoCompletionHandlerException";
// HTTP method names are case-sensitive, so these verbs have to stay in upper case to be valid on
// the wire.
inline constexpr std::string_view QMCNHTTPMethodGET = "GET";
inline constexpr std::string_view QMCNHTTPMethodHEAD = "HEAD";
inline constexpr std::string_view QMCNHTTPMethodPOST = "POST";
inline constexpr std::string_view QMCNHTTPMethodPUT = "PUT";
inline constexpr std::string_view QMCNHTTPMethodDELETE = "DELETE";
inline constexpr std::string_view QMCNHTTPMethodTRACE = "TRACE";
inline constexpr std::string_view QMCNHTTPMethodOPTIONS = "OPTIONS";
inline constexpr std::string_view QMCNHTTPMethodPATCH = "PATCH";
// The leading k is part of the text here, unlike in the other constants whose names start with k.
inline constexpr std::string_view kQMDUserInfoServiceInstance = "kQMDUserInfoServiceInstance";

// Location: the provider's exception name and its authorisation-tracking categories.
inline constexpr std::string_view QMCLocationProviderExceptionSharedInstanceNotInitialized =
    "QMCLocationProviderExceptionSharedInstanceNotInitialized";
// QMCLocationProvider reports the two Initial texts for the first decision after an undecided
// status, and the two SettingChange texts when a later status differs from the one it saved.
inline constexpr std::string_view kTrackingEventCategoryAcceptInitial = "AcceptInitial";
inline constexpr std::string_view kTrackingEventCategoryAcceptSettingChange = "AcceptSettingChange";
inline constexpr std::string_view kTrackingEventCategoryDeclineInitial = "DeclineInitial";
inline constexpr std::string_view kTrackingEventCategoryDeclineSettingChange = "DeclineSettingChange";

// Library version.
inline constexpr double QMCoreVersionNumber = 1.0;
// The text ends with a newline that counts towards its size, so trim it before showing it on one
// line. The leading "@(#)" is the marker the Unix what tool searches for in binaries.
inline constexpr std::string_view QMCoreVersionString = "@(#)PROGRAM:QMCore  PROJECT:QMCore-1\n";

}  // namespace qmcore
