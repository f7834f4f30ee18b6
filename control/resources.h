#pragma once
// The library's string resources, by number.
#include <string_view>

namespace quarn::control {

inline constexpr int IDS_QUARNOCX = 1;      // the control's type name
inline constexpr int IDS_QUARNOCX_PPG = 2;  // the property page's type name
inline constexpr int IDS_QUARNOCX_PPG_CAPTION = 200;

inline constexpr int IDD_ABOUTBOX_QUARNOCX = 1;
inline constexpr int IDI_ABOUTDLL = 1;
inline constexpr int IDB_QUARNOCX = 1;  // toolbox bitmap
inline constexpr int IDD_PROPPAGE_QUARNOCX = 200;

// The text of string `id`; empty for a number the library does not have.
std::string_view LoadResString(int id);

}  // namespace quarn::control
