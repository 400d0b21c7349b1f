#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::presets
{
/** The offset basis of the check hash. It is this program's own constant (not
    the standard FNV-1a basis); every preset file's end line and every shortened
    file name depend on it, so changing it makes all existing files read as
    damaged. */
inline constexpr std::uint64_t checkHashBasis = 0x4F5354524C505231ull;

/** The FNV 64-bit prime. */
inline constexpr std::uint64_t checkHashPrime = 0x100000001b3ull;

/** The largest decoded extra value, in bytes. */
inline constexpr std::size_t maxExtraValueBytes = 0x80000;

/** The extension of user preset files. */
inline constexpr std::string_view presetSuffix = ".ospreset";

/** A native file-system path. On Linux it is the path's bytes, which this
    program keeps as UTF-8. */
using NativePath = std::string;

/** Copy of the text with only the bytes "A".."Z" lowered; every other byte,
    multi-byte UTF-8 included, is kept. Locale-independent. */
std::string asciiLower (std::string_view text);

/** The check hash: 64-bit FNV-1a over the bytes, from checkHashBasis. */
std::uint64_t fnv1aSeeded (std::string_view bytes) noexcept;

/** Exactly `digits` lower-case hex digits of the low 4 x digits bits of the
    value, most significant first. */
std::string toHex (std::uint64_t value, int digits);

/** Strict hex parser: 1 to 16 digits of "0-9a-f" only (no case, sign, space or
    prefix). On false `out` is not written. */
bool parseHex (std::string_view text, std::uint64_t& out) noexcept;

/** 1 to 128 bytes, each printable ASCII other than space (0x21..0x7E). */
bool isParameterIdToken (std::string_view id) noexcept;

/** 1 to 64 bytes of "-", ".", "0-9", "A-Z", "_", "a-z". */
bool isExtraKeyToken (std::string_view key) noexcept;

/** 1 to 16 bytes of "-", "0-9", "A-Z", "_", "a-z" (no "."). */
bool isProductCode (std::string_view code) noexcept;

/** Escapes an extra value so that it holds no line feed or carriage return:
    backslash, LF and CR become "\\", "\n", "\r"; other bytes below 0x20 and
    0x7F become "\x" and two lower-case hex digits; the rest is copied. */
std::string escapeExtraValue (std::string_view value);

/** The strict reverse of escapeExtraValue. Fails on a dangling backslash, an
    unknown escape, "\x" without two lower-case hex digits, or output beyond
    maxExtraValueBytes. On failure `out` holds a partial result to discard. */
bool unescapeExtraValue (std::string_view escaped, std::string& out);

/** True when the name is longer than the suffix and ends in ".ospreset",
    compared without ASCII case. */
bool hasPresetSuffix (std::string_view fileName);

/** Decodes one well-formed UTF-8 character at `pos`: returns its length in
    bytes (1 to 4) and stores the code point, or returns 0 for a byte that
    does not start one (bad lead byte, bad or missing continuation, overlong
    form, surrogate, value above U+10FFFF). */
std::size_t decodeUtf8 (std::string_view text, std::size_t pos, char32_t& codePoint) noexcept;

/** True when the whole text is well-formed UTF-8. */
bool isValidUtf8 (std::string_view text) noexcept;

/** UTF-8 text to a native path. Invalid UTF-8 fails (never substituted), and
    so does a NUL byte, which the system would take as the end of the path. */
bool utf8ToPath (std::string_view text, NativePath& out);

/** A native path as UTF-8; empty when it is not valid UTF-8. */
std::string pathToUtf8 (const NativePath& path);

/** Converts the name as utf8ToPath does and joins it to the folder with the
    separator; false when the name does not convert. */
bool appendFileName (const NativePath& folder, std::string_view fileName, NativePath& out);
} // namespace ostrel::presets
