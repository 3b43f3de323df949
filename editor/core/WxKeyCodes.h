#pragma once

// The toolkit's key codes as plain numbers, so that the key table is computed and tested
// without the toolkit. The adapter checks at compile time that they match the toolkit's own.
namespace WxKeyCodes {

constexpr int back = 8;
constexpr int tab = 9;
constexpr int returnKey = 13;
constexpr int escape = 27;
constexpr int space = 32;
constexpr int deleteKey = 127;
constexpr int shift = 306;
constexpr int control = 308;
constexpr int pause = 310;
constexpr int capital = 311;
constexpr int end = 312;
constexpr int home = 313;
constexpr int left = 314;
constexpr int up = 315;
constexpr int right = 316;
constexpr int down = 317;
constexpr int insert = 322;
constexpr int f1 = 340;
constexpr int f12 = 351;
constexpr int pageUp = 366;
constexpr int pageDown = 367;

}  // namespace WxKeyCodes
