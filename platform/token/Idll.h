/* libIdll.so: the USB token's operations over a PKCS#11 module. Token files
 * are PKCS#11 data objects of this program (application "Zarq Terminal"),
 * labelled with their number in decimal; the user login is the user PIN and
 * the master login the security officer's. The module is loaded by path
 * (MSetModule) at the first MOpen; without one, or without an initialised
 * token, MOpen answers 6.
 *
 * Every entry answers an int: 0 success; 4 a wrong password (PIN incorrect,
 * invalid or of a bad length); 6 no module or no token; 21 already logged
 * in; any other PKCS#11 result as 0x10000 + its value, so that it never
 * reads as 4, 6 or 21. Passwords are bytes with their length, never C texts.
 * C linkage, one process-wide state, called from one thread. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*IdllVer)(void);
typedef int (*IdllCreateFile)(int number, int length);
typedef int (*IdllWriteFile)(int number, int offset, int length, const void* bytes);
typedef int (*IdllReadFile)(int number, int offset, int length, void* buffer);
typedef int (*IdllDeleteFile)(int number);
typedef int (*IdllLogin)(int length, const void* password);
typedef int (*IdllChangeDir)(int dir);
typedef int (*IdllLogout)(void);
typedef int (*IdllSetNewPass)(int newLength, const void* newPassword, int oldLength, const void* oldPassword);
typedef int (*IdllGetLastError)(void);
typedef int (*IdllFileLength)(int number);
typedef int (*IdllFindFile)(int index);
typedef int (*IdllOpen)(int how);
typedef int (*IdllVerify)(int kind, int length, const void* password);
typedef int (*IdllSetModule)(const char* path);

#ifdef __cplusplus
}
#endif
