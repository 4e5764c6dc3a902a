// What the log's writer and reader share: the first bytes of a log of this program.
#pragma once

inline constexpr const char* LogBom = "\xEF\xBB\xBF";
inline constexpr const char* LogHeaderFields[4] = {"日時", "経過(秒)", "温度(℃)", "気圧(hPa)"};
