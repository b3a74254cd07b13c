#pragma once
// What a text input tells the keyboard: its kind of keys, capitalisation,
// correction, return key and secure entry.

namespace uikit {

enum class UIKeyboardType : long {
    defaultType = 0,
    asciiCapable = 1,
    numbersAndPunctuation = 2,
    URL = 3,
    numberPad = 4,
    phonePad = 5,
    namePhonePad = 6,
    emailAddress = 7,
    decimalPad = 8,
    twitter = 9,
    webSearch = 10,
    asciiCapableNumberPad = 11,
};

enum class UITextAutocapitalizationType : long { none = 0, words = 1, sentences = 2, allCharacters = 3 };
enum class UITextAutocorrectionType : long { defaultType = 0, no = 1, yes = 2 };
enum class UITextSpellCheckingType : long { defaultType = 0, no = 1, yes = 2 };

enum class UIReturnKeyType : long {
    defaultType = 0,
    go = 1,
    google = 2,
    join = 3,
    next = 4,
    route = 5,
    search = 6,
    send = 7,
    yahoo = 8,
    done = 9,
    emergencyCall = 10,
    continueType = 11,
};

/// The traits every text input carries (text fields, text views).
struct UITextInputTraits {
    UIKeyboardType keyboardType = UIKeyboardType::defaultType;
    UITextAutocapitalizationType autocapitalizationType = UITextAutocapitalizationType::sentences;
    UITextAutocorrectionType autocorrectionType = UITextAutocorrectionType::defaultType;
    UITextSpellCheckingType spellCheckingType = UITextSpellCheckingType::defaultType;
    UIReturnKeyType returnKeyType = UIReturnKeyType::defaultType;
    bool enablesReturnKeyAutomatically = false;
    bool secureTextEntry = false;
};

}  // namespace uikit
