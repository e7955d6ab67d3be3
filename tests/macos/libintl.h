// GNU libintl's declarations, as Homebrew's gettext installs them on macOS, for the macOS
// check alone (tests/check_macos.sh): Apple's headers, which the cross compiler has, know
// no libintl. The calls are those of GNU gettext's manual.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

char* gettext(const char* msgid);
char* dgettext(const char* domainname, const char* msgid);
char* dcgettext(const char* domainname, const char* msgid, int category);
char* textdomain(const char* domainname);
char* bindtextdomain(const char* domainname, const char* dirname);
char* bind_textdomain_codeset(const char* domainname, const char* codeset);

#ifdef __cplusplus
}
#endif
