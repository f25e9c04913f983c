// Reads the version resource of Windows binaries as Windows itself does (GetFileVersionInfoW)
// and checks it against the expected company, product and version (run under Wine).
//
//   tonlotse_version_check.exe <company> <product> <version a.b.c> <file>...
//
// Prints one line per check and closes with "N passed, N failed"; exits non-zero on a failure.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
std::wstring widen (const char* text)
{
    // The first call asks only for the length, which counts the terminator, so the string is sized
    // n - 1; a failed conversion returns 0 and leaves it empty.
    const int n = MultiByteToWideChar (CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring result ((size_t) (n > 0 ? n - 1 : 0), L'\0');
    if (n > 1)
        MultiByteToWideChar (CP_UTF8, 0, text, -1, result.data(), n);
    return result;
}

struct Counts { int passed = 0, failed = 0; };

void expect (Counts& counts, bool ok, const char* file, const char* what, const std::wstring& seen = {})
{
    ++(ok ? counts.passed : counts.failed);
    const char* name = file;
    // Keeps only the part after the last slash or backslash, so C:\out\a.dll prints as a.dll.
    for (const char* c = file; *c != 0; ++c)
        if (*c == '\\' || *c == '/')
            name = c + 1;
    std::printf ("%s %s: %s", ok ? "ok   " : "FAIL ", name, what);
    if (! ok && ! seen.empty())
        std::printf (" (found \"%ls\")", seen.c_str());
    std::printf ("\n");
}

std::wstring stringValue (const std::vector<char>& info, const wchar_t* name)
{
    // Reads from the string block for language 0409 and code page 04E4, the hexadecimal form of
    // the 1252 that the translation check expects.
    std::wstring key = L"\\StringFileInfo\\040904E4\\";
    key += name;
    wchar_t* value = nullptr;
    UINT length = 0;
    if (! VerQueryValueW (info.data(), key.c_str(), (void**) &value, &length) || value == nullptr)
        return {};
    // The reported length may include the terminator, so trailing NULs are trimmed before
    // comparing.
    std::wstring s (value, length);
    while (! s.empty() && s.back() == L'\0')
        s.pop_back();
    return s;
}

void checkFile (Counts& counts, const char* file, const std::wstring& company, const std::wstring& product,
                const std::wstring& version, DWORD fixedMS, DWORD fixedLS)
{
    const auto path = widen (file);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW (path.c_str(), &handle);
    std::vector<char> info (size);
    const bool present = size > 0 && GetFileVersionInfoW (path.c_str(), 0, size, info.data());
    expect (counts, present, file, "has a version resource");
    // Without a resource every further query would fail, so the file's remaining checks are
    // skipped.
    if (! present)
        return;

    struct Translation { WORD language, codePage; }* translations = nullptr;
    UINT length = 0;
    // Only the first translation entry is examined.
    const bool usEnglish1252 = VerQueryValueW (info.data(), L"\\VarFileInfo\\Translation", (void**) &translations, &length)
                               && length >= sizeof (Translation)
                               && translations[0].language == 0x0409 && translations[0].codePage == 1252;
    expect (counts, usEnglish1252, file, "translation US English, code page 1252");

    // FileDescription and ProductName must both equal the product argument, and both version
    // strings must equal the literal a.b.c argument.
    const struct { const wchar_t* name; const std::wstring& expected; } strings[] = {
        { L"CompanyName", company },  { L"FileDescription", product }, { L"ProductName", product },
        { L"FileVersion", version },  { L"ProductVersion", version },
    };
    for (const auto& s : strings)
    {
        const auto seen = stringValue (info, s.name);
        const std::string what = std::string ("string ") + std::string (s.name, s.name + wcslen (s.name));
        expect (counts, seen == s.expected, file, what.c_str(), seen);
    }

    VS_FIXEDFILEINFO* fixed = nullptr;
    // The file and product versions must both match the packed numbers from main.
    const bool fixedOk = VerQueryValueW (info.data(), L"\\", (void**) &fixed, &length) && fixed != nullptr
                         && fixed->dwFileVersionMS == fixedMS && fixed->dwFileVersionLS == fixedLS
                         && fixed->dwProductVersionMS == fixedMS && fixed->dwProductVersionLS == fixedLS;
    expect (counts, fixedOk, file, "fixed file and product versions");
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 5)
    {
        std::fprintf (stderr, "usage: tonlotse_version_check <company> <product> <a.b.c> <file>...\n");
        return 2;
    }
    unsigned a = 0, b = 0, c = 0;
    // Fields that fail to parse stay 0.
    std::sscanf (argv[3], "%u.%u.%u", &a, &b, &c);
    // MAKELONG puts its second argument in the high word, so 1.0.1 gives fixedMS 0x00010000 and
    // fixedLS 0x00010000, with the fourth field always 0.
    const DWORD fixedMS = MAKELONG (b, a), fixedLS = MAKELONG (0, c);

    Counts counts;
    for (int i = 4; i < argc; ++i)
        checkFile (counts, argv[i], widen (argv[1]), widen (argv[2]), widen (argv[3]), fixedMS, fixedLS);

    std::printf ("version-resource: %d passed, %d failed\n", counts.passed, counts.failed);
    // Any failed check yields exit code 1; a usage error gives 2.
    return counts.failed == 0 ? 0 : 1;
}
