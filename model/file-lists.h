#pragma once
// The filters and lists the two file dialogs start with. "文件另存" hands 通用对话框1 its
// starting list again, so the list is written once, here.

namespace zelmora {

// 通用对话框1's alternate list.
inline constexpr const char* kSaveAsList =
    "所有文件(*.*)|*.*|HTML 文件|*.HTML|HTM 文件|*.HTM|TXT 文件|*.TXT|BAT 文件|*.BAT|"
    "GIF 文件|*.GIF|JPEG 文件|*.jpg|PNG 文件|*.PNG|SWF 文件|*.SWF";
// 通用对话框2's filter.
inline constexpr const char* kAudioFilter =
    "MP3格式|*.MP3|WMA格式|*.WMA|WAV格式|*.WAV|所有文件(*.*)|*.*";

}  // namespace zelmora
