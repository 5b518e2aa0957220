// The keys, mouse buttons and game-pad buttons the input layer knows, by the codes of the engine's key
// enumeration (the codes scenes and saved settings use): Return 13, Escape 27, letters as their
// lower-case ASCII, Left Shift 304, mouse buttons 323.., game-pad buttons 330.. (any pad) and
// 350 + 20 × (pad − 1) + button for pads 1 to 8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/scene/reflection.h"

namespace nl {

enum class KeyCode : int32_t {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Clear = 12,
    Return = 13,
    Pause = 19,
    Escape = 27,
    Space = 32,
    Exclaim = 33,
    DoubleQuote = 34,
    Hash = 35,
    Dollar = 36,
    Percent = 37,
    Ampersand = 38,
    Quote = 39,
    LeftParen = 40,
    RightParen = 41,
    Asterisk = 42,
    Plus = 43,
    Comma = 44,
    Minus = 45,
    Period = 46,
    Slash = 47,
    Alpha0 = 48,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Colon = 58,
    Semicolon = 59,
    Less = 60,
    Equals = 61,
    Greater = 62,
    Question = 63,
    At = 64,
    LeftBracket = 91,
    Backslash = 92,
    RightBracket = 93,
    Caret = 94,
    Underscore = 95,
    BackQuote = 96,
    A = 97,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    LeftCurlyBracket = 123,
    Pipe = 124,
    RightCurlyBracket = 125,
    Tilde = 126,
    Delete = 127,
    Keypad0 = 256,
    Keypad1,
    Keypad2,
    Keypad3,
    Keypad4,
    Keypad5,
    Keypad6,
    Keypad7,
    Keypad8,
    Keypad9,
    KeypadPeriod = 266,
    KeypadDivide = 267,
    KeypadMultiply = 268,
    KeypadMinus = 269,
    KeypadPlus = 270,
    KeypadEnter = 271,
    KeypadEquals = 272,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    Insert = 277,
    Home = 278,
    End = 279,
    PageUp = 280,
    PageDown = 281,
    F1 = 282,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    F13,
    F14,
    F15,
    Numlock = 300,
    CapsLock = 301,
    ScrollLock = 302,
    RightShift = 303,
    LeftShift = 304,
    RightControl = 305,
    LeftControl = 306,
    RightAlt = 307,
    LeftAlt = 308,
    RightCommand = 309,
    LeftCommand = 310,
    LeftWindows = 311,
    RightWindows = 312,
    AltGr = 313,
    Help = 315,
    Print = 316,
    SysReq = 317,
    Break = 318,
    Menu = 319,
    Mouse0 = 323,  // left
    Mouse1,        // right
    Mouse2,        // middle
    Mouse3,
    Mouse4,
    Mouse5,
    Mouse6,
    JoystickButton0 = 330,   // button 0 of any pad; ..349 for button 19
    Joystick1Button0 = 350,  // button 0 of the first pad; ..369
    Joystick2Button0 = 370,
    Joystick3Button0 = 390,
    Joystick4Button0 = 410,
    Joystick5Button0 = 430,
    Joystick6Button0 = 450,
    Joystick7Button0 = 470,
    Joystick8Button0 = 490,
    Joystick8Button19 = 509,  // the last code
};

inline constexpr int kKeyCodeCount = 510;     // every code is below this
inline constexpr int kMaxPads = 8;            // pads 1..8
inline constexpr int kPadButtonsPerPad = 20;  // buttons 0..19

// Button `button` (0..19) of pad `pad` (1..8), or of any pad when `pad` is 0. KeyCode::None when out of
// range.
constexpr KeyCode JoystickButton(int pad, int button) {
    if (pad < 0 || pad > kMaxPads || button < 0 || button >= kPadButtonsPerPad) return KeyCode::None;
    return static_cast<KeyCode>((pad == 0 ? 330 : 350 + (pad - 1) * kPadButtonsPerPad) + button);
}

// True for the codes of game-pad buttons (330..509).
constexpr bool IsJoystickButton(KeyCode key) {
    int code = static_cast<int>(key);
    return code >= 330 && code < kKeyCodeCount;
}

// The enumeration's name of a code ("Return", "A", "Joystick1Button3"); empty for codes without one.
std::string_view KeyName(KeyCode key);
// The code of a name as KeyName writes it; nothing for an unknown name.
std::optional<KeyCode> KeyFromName(std::string_view name);

// Scene files name keys as KeyName does: "nitroKey": "LeftShift".
template <>
struct EnumInfo<KeyCode> {
    static const EnumTable& Table();
};

}  // namespace nl
