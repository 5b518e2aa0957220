/*
 * Translates between key codes and their names in both directions. Tables builds one shared pair
 * of lookups on first use, from the written-out list of named keys and a loop that generates the
 * game-pad names. KeyName indexes the array by code, while KeyFromName searches the EnumTable, the
 * same one that EnumInfo hands to other code. Both lookups are filled by the same step, so a name
 * that KeyName returns is also in the table KeyFromName searches.
 */
#include "platform/input/key_code.h"

#include <array>
#include <vector>

namespace nl {

namespace {

// One row of the list below. A new enumerator outside the game-pad range needs a row there, or it
// has no name and cannot be written in a settings file.
struct NamedKey {
    KeyCode code;
    const char* name;
};

// Every code with a name of its own; the game-pad codes are named by BuildTable.
constexpr NamedKey kNamedKeys[] = {
    {KeyCode::None, "None"},
    {KeyCode::Backspace, "Backspace"},
    {KeyCode::Tab, "Tab"},
    {KeyCode::Clear, "Clear"},
    {KeyCode::Return, "Return"},
    {KeyCode::Pause, "Pause"},
    {KeyCode::Escape, "Escape"},
    {KeyCode::Space, "Space"},
    {KeyCode::Exclaim, "Exclaim"},
    {KeyCode::DoubleQuote, "DoubleQuote"},
    {KeyCode::Hash, "Hash"},
    {KeyCode::Dollar, "Dollar"},
    {KeyCode::Percent, "Percent"},
    {KeyCode::Ampersand, "Ampersand"},
    {KeyCode::Quote, "Quote"},
    {KeyCode::LeftParen, "LeftParen"},
    {KeyCode::RightParen, "RightParen"},
    {KeyCode::Asterisk, "Asterisk"},
    {KeyCode::Plus, "Plus"},
    {KeyCode::Comma, "Comma"},
    {KeyCode::Minus, "Minus"},
    {KeyCode::Period, "Period"},
    {KeyCode::Slash, "Slash"},
    {KeyCode::Alpha0, "Alpha0"},
    {KeyCode::Alpha1, "Alpha1"},
    {KeyCode::Alpha2, "Alpha2"},
    {KeyCode::Alpha3, "Alpha3"},
    {KeyCode::Alpha4, "Alpha4"},
    {KeyCode::Alpha5, "Alpha5"},
    {KeyCode::Alpha6, "Alpha6"},
    {KeyCode::Alpha7, "Alpha7"},
    {KeyCode::Alpha8, "Alpha8"},
    {KeyCode::Alpha9, "Alpha9"},
    {KeyCode::Colon, "Colon"},
    {KeyCode::Semicolon, "Semicolon"},
    {KeyCode::Less, "Less"},
    {KeyCode::Equals, "Equals"},
    {KeyCode::Greater, "Greater"},
    {KeyCode::Question, "Question"},
    {KeyCode::At, "At"},
    {KeyCode::LeftBracket, "LeftBracket"},
    {KeyCode::Backslash, "Backslash"},
    {KeyCode::RightBracket, "RightBracket"},
    {KeyCode::Caret, "Caret"},
    {KeyCode::Underscore, "Underscore"},
    {KeyCode::BackQuote, "BackQuote"},
    {KeyCode::A, "A"},
    {KeyCode::B, "B"},
    {KeyCode::C, "C"},
    {KeyCode::D, "D"},
    {KeyCode::E, "E"},
    {KeyCode::F, "F"},
    {KeyCode::G, "G"},
    {KeyCode::H, "H"},
    {KeyCode::I, "I"},
    {KeyCode::J, "J"},
    {KeyCode::K, "K"},
    {KeyCode::L, "L"},
    {KeyCode::M, "M"},
    {KeyCode::N, "N"},
    {KeyCode::O, "O"},
    {KeyCode::P, "P"},
    {KeyCode::Q, "Q"},
    {KeyCode::R, "R"},
    {KeyCode::S, "S"},
    {KeyCode::T, "T"},
    {KeyCode::U, "U"},
    {KeyCode::V, "V"},
    {KeyCode::W, "W"},
    {KeyCode::X, "X"},
    {KeyCode::Y, "Y"},
    {KeyCode::Z, "Z"},
    {KeyCode::LeftCurlyBracket, "LeftCurlyBracket"},
    {KeyCode::Pipe, "Pipe"},
    {KeyCode::RightCurlyBracket, "RightCurlyBracket"},
    {KeyCode::Tilde, "Tilde"},
    {KeyCode::Delete, "Delete"},
    {KeyCode::Keypad0, "Keypad0"},
    {KeyCode::Keypad1, "Keypad1"},
    {KeyCode::Keypad2, "Keypad2"},
    {KeyCode::Keypad3, "Keypad3"},
    {KeyCode::Keypad4, "Keypad4"},
    {KeyCode::Keypad5, "Keypad5"},
    {KeyCode::Keypad6, "Keypad6"},
    {KeyCode::Keypad7, "Keypad7"},
    {KeyCode::Keypad8, "Keypad8"},
    {KeyCode::Keypad9, "Keypad9"},
    {KeyCode::KeypadPeriod, "KeypadPeriod"},
    {KeyCode::KeypadDivide, "KeypadDivide"},
    {KeyCode::KeypadMultiply, "KeypadMultiply"},
    {KeyCode::KeypadMinus, "KeypadMinus"},
    {KeyCode::KeypadPlus, "KeypadPlus"},
    {KeyCode::KeypadEnter, "KeypadEnter"},
    {KeyCode::KeypadEquals, "KeypadEquals"},
    {KeyCode::UpArrow, "UpArrow"},
    {KeyCode::DownArrow, "DownArrow"},
    {KeyCode::RightArrow, "RightArrow"},
    {KeyCode::LeftArrow, "LeftArrow"},
    {KeyCode::Insert, "Insert"},
    {KeyCode::Home, "Home"},
    {KeyCode::End, "End"},
    {KeyCode::PageUp, "PageUp"},
    {KeyCode::PageDown, "PageDown"},
    {KeyCode::F1, "F1"},
    {KeyCode::F2, "F2"},
    {KeyCode::F3, "F3"},
    {KeyCode::F4, "F4"},
    {KeyCode::F5, "F5"},
    {KeyCode::F6, "F6"},
    {KeyCode::F7, "F7"},
    {KeyCode::F8, "F8"},
    {KeyCode::F9, "F9"},
    {KeyCode::F10, "F10"},
    {KeyCode::F11, "F11"},
    {KeyCode::F12, "F12"},
    {KeyCode::F13, "F13"},
    {KeyCode::F14, "F14"},
    {KeyCode::F15, "F15"},
    {KeyCode::Numlock, "Numlock"},
    {KeyCode::CapsLock, "CapsLock"},
    {KeyCode::ScrollLock, "ScrollLock"},
    {KeyCode::RightShift, "RightShift"},
    {KeyCode::LeftShift, "LeftShift"},
    {KeyCode::RightControl, "RightControl"},
    {KeyCode::LeftControl, "LeftControl"},
    {KeyCode::RightAlt, "RightAlt"},
    {KeyCode::LeftAlt, "LeftAlt"},
    {KeyCode::RightCommand, "RightCommand"},
    {KeyCode::LeftCommand, "LeftCommand"},
    {KeyCode::LeftWindows, "LeftWindows"},
    {KeyCode::RightWindows, "RightWindows"},
    {KeyCode::AltGr, "AltGr"},
    {KeyCode::Help, "Help"},
    {KeyCode::Print, "Print"},
    {KeyCode::SysReq, "SysReq"},
    {KeyCode::Break, "Break"},
    {KeyCode::Menu, "Menu"},
    {KeyCode::Mouse0, "Mouse0"},
    {KeyCode::Mouse1, "Mouse1"},
    {KeyCode::Mouse2, "Mouse2"},
    {KeyCode::Mouse3, "Mouse3"},
    {KeyCode::Mouse4, "Mouse4"},
    {KeyCode::Mouse5, "Mouse5"},
    {KeyCode::Mouse6, "Mouse6"},
};

// The same pairs held twice: the array answers code to name by plain indexing, and the table
// serves lookups by name.
struct KeyTables {
    EnumTable table;                               // name <-> code, for scene files and the settings file
    std::array<std::string, kKeyCodeCount> names;  // by code; empty where a code has no name
};

// The static is initialised once, on the first call, and the language makes that safe when several
// threads arrive together. It is const and lives until the program exits, so references and views
// into it can be handed out.
const KeyTables& Tables() {
    static const KeyTables tables = [] {
        KeyTables t;
        // `code` is used as an array index without a check, so it must lie in 0 to kKeyCodeCount -
        // 1. The name is copied into the array first and only then moved into the table; the other
        // way round the array would receive a moved-from string.
        auto add = [&t](int code, std::string name) {
            t.names[static_cast<size_t>(code)] = name;
            t.table.entries.emplace_back(code, std::move(name));
        };
        for (const NamedKey& k : kNamedKeys) add(static_cast<int>(k.code), k.name);
        // Pad 0 stands for any pad, hence the inclusive upper limit: 9 values of 20 buttons each
        // give 180 names, filling codes 330 to 509.
        for (int pad = 0; pad <= kMaxPads; ++pad)
            for (int button = 0; button < kPadButtonsPerPad; ++button) {
                // Pad 0 gets no number in its name. Pad 0 with button 3 gives "JoystickButton3"
                // for code 333, and pad 2 with button 3 gives "Joystick2Button3" for code 350 + 20
                // + 3 = 373.
                std::string name = pad == 0 ? "JoystickButton" : "Joystick" + std::to_string(pad) + "Button";
                add(static_cast<int>(JoystickButton(pad, button)), name + std::to_string(button));
            }
        return t;
    }();
    return tables;
}

}  // namespace

// The view points into the static tables, so it stays valid after the call and the caller need not
// copy it.
std::string_view KeyName(KeyCode key) {
    int code = static_cast<int>(key);
    // An enum value can be cast from any integer, so the range is tested before indexing. A code
    // in range but without an enumerator, such as 314, passes this test and finds an empty string
    // in the array.
    if (code < 0 || code >= kKeyCodeCount) return {};
    return Tables().names[static_cast<size_t>(code)];
}

// "None" yields KeyCode::None as a real value, which is different from the empty result for an
// unknown name; callers should test the optional and not compare the key with None.
std::optional<KeyCode> KeyFromName(std::string_view name) {
    const int64_t* value = Tables().table.ValueOf(name);
    if (!value) return std::nullopt;
    // The cast gives a valid key because the table holds only codes that Tables put in from
    // KeyCode values.
    return static_cast<KeyCode>(*value);
}

// Hands out the shared table itself, so scene files and KeyFromName work from the same set of
// names.
const EnumTable& EnumInfo<KeyCode>::Table() {
    return Tables().table;
}

}  // namespace nl
