// The Windows handle types the ui headers name, declared the way <windows.h>
// declares them, so that portable files including those headers never pull
// in the system header.
#pragma once

#ifdef _WIN32
struct HBITMAP__;
struct HBRUSH__;
struct HDC__;
struct HFONT__;
struct HICON__;
struct HRGN__;
struct HWND__;
typedef struct HBITMAP__* HBITMAP;
typedef struct HBRUSH__* HBRUSH;
typedef struct HDC__* HDC;
typedef struct HFONT__* HFONT;
typedef struct HICON__* HICON;
typedef struct HRGN__* HRGN;
typedef struct HWND__* HWND;
typedef void* HGDIOBJ;
#endif
