// Values of the window manager, the standard controls and the dialog
// manager that the class library uses. Each is defined here only where the
// Windows headers included before it have not defined it.
#pragma once

#include <windows.h>
#include <winuser.h>
#include <wingdi.h>
#if __has_include(<commctrl.h>)
#include <commctrl.h>
#endif


/* ---- messages ---- */
#ifndef WM_CTLCOLOR
#define WM_CTLCOLOR 0x0019
#endif
#ifndef WM_CHILDACTIVATE
#define WM_CHILDACTIVATE 0x0022
#endif
#ifndef WM_NEXTDLGCTL
#define WM_NEXTDLGCTL 0x0028
#endif
#ifndef WM_NCMOUSEMOVE
#define WM_NCMOUSEMOVE 0x00A0
#endif
#ifndef WM_SYSTIMER
#define WM_SYSTIMER 0x0118
#endif
#ifndef WM_MENUCHAR
#define WM_MENUCHAR 0x0120
#endif
#ifndef WM_ENTERIDLE
#define WM_ENTERIDLE 0x0121
#endif
#ifndef WM_ENTERMENULOOP
#define WM_ENTERMENULOOP 0x0211
#endif
#ifndef WM_EXITMENULOOP
#define WM_EXITMENULOOP 0x0212
#endif
#ifndef WM_CUT
#define WM_CUT 0x0300
#endif
#ifndef WM_COPY
#define WM_COPY 0x0301
#endif
#ifndef WM_PASTE
#define WM_PASTE 0x0302
#endif
#ifndef WM_CLEAR
#define WM_CLEAR 0x0303
#endif
#ifndef WM_UNDO
#define WM_UNDO 0x0304
#endif

/* ---- system commands and sizes ---- */
#ifndef SC_SIZE
#define SC_SIZE 0xF000
#endif
#ifndef SC_MOVE
#define SC_MOVE 0xF010
#endif
#ifndef SC_MINIMIZE
#define SC_MINIMIZE 0xF020
#endif
#ifndef SC_MAXIMIZE
#define SC_MAXIMIZE 0xF030
#endif
#ifndef SC_CLOSE
#define SC_CLOSE 0xF060
#endif
#ifndef SC_KEYMENU
#define SC_KEYMENU 0xF100
#endif
#ifndef SC_RESTORE
#define SC_RESTORE 0xF120
#endif
#ifndef SIZE_RESTORED
#define SIZE_RESTORED 0
#endif
#ifndef SIZE_MINIMIZED
#define SIZE_MINIMIZED 1
#endif
#ifndef SIZE_MAXIMIZED
#define SIZE_MAXIMIZED 2
#endif
#ifndef WA_INACTIVE
#define WA_INACTIVE 0
#endif
#ifndef WA_ACTIVE
#define WA_ACTIVE 1
#endif
#ifndef WA_CLICKACTIVE
#define WA_CLICKACTIVE 2
#endif
#ifndef MK_LBUTTON
#define MK_LBUTTON 0x0001
#endif
#ifndef MK_RBUTTON
#define MK_RBUTTON 0x0002
#endif
#ifndef MK_SHIFT
#define MK_SHIFT 0x0004
#endif
#ifndef MK_CONTROL
#define MK_CONTROL 0x0008
#endif
#ifndef MK_MBUTTON
#define MK_MBUTTON 0x0010
#endif
#ifndef MSGF_DIALOGBOX
#define MSGF_DIALOGBOX 0
#endif

/* ---- menus ---- */
#ifndef MF_INSERT
#define MF_INSERT 0x00000000L
#endif
#ifndef MF_CHANGE
#define MF_CHANGE 0x00000080L
#endif
#ifndef MF_APPEND
#define MF_APPEND 0x00000100L
#endif
#ifndef MF_DELETE
#define MF_DELETE 0x00000200L
#endif
#ifndef MF_REMOVE
#define MF_REMOVE 0x00001000L
#endif
#ifndef MF_BYCOMMAND
#define MF_BYCOMMAND 0x00000000L
#endif
#ifndef MF_BYPOSITION
#define MF_BYPOSITION 0x00000400L
#endif
#ifndef MF_SEPARATOR
#define MF_SEPARATOR 0x00000800L
#endif
#ifndef MF_ENABLED
#define MF_ENABLED 0x00000000L
#endif
#ifndef MF_GRAYED
#define MF_GRAYED 0x00000001L
#endif
#ifndef MF_DISABLED
#define MF_DISABLED 0x00000002L
#endif
#ifndef MF_UNCHECKED
#define MF_UNCHECKED 0x00000000L
#endif
#ifndef MF_CHECKED
#define MF_CHECKED 0x00000008L
#endif
#ifndef MF_USECHECKBITMAPS
#define MF_USECHECKBITMAPS 0x00000200L
#endif
#ifndef MF_STRING
#define MF_STRING 0x00000000L
#endif
#ifndef MF_BITMAP
#define MF_BITMAP 0x00000004L
#endif
#ifndef MF_OWNERDRAW
#define MF_OWNERDRAW 0x00000100L
#endif
#ifndef MF_POPUP
#define MF_POPUP 0x00000010L
#endif
#ifndef MF_MENUBARBREAK
#define MF_MENUBARBREAK 0x00000020L
#endif
#ifndef MF_MENUBREAK
#define MF_MENUBREAK 0x00000040L
#endif
#ifndef MF_UNHILITE
#define MF_UNHILITE 0x00000000L
#endif
#ifndef MF_HILITE
#define MF_HILITE 0x00000080L
#endif
#ifndef MF_DEFAULT
#define MF_DEFAULT 0x00001000L
#endif
#ifndef MF_SYSMENU
#define MF_SYSMENU 0x00002000L
#endif
#ifndef MF_HELP
#define MF_HELP 0x00004000L
#endif
#ifndef TPM_LEFTBUTTON
#define TPM_LEFTBUTTON 0x0000L
#endif
#ifndef TPM_RIGHTBUTTON
#define TPM_RIGHTBUTTON 0x0002L
#endif
#ifndef TPM_LEFTALIGN
#define TPM_LEFTALIGN 0x0000L
#endif
#ifndef TPM_CENTERALIGN
#define TPM_CENTERALIGN 0x0004L
#endif
#ifndef TPM_RIGHTALIGN
#define TPM_RIGHTALIGN 0x0008L
#endif
#ifndef TPM_RETURNCMD
#define TPM_RETURNCMD 0x0100L
#endif

/* ---- window positions and relations ---- */
#ifndef SWP_NOSIZE
#define SWP_NOSIZE 0x0001
#endif
#ifndef SWP_NOMOVE
#define SWP_NOMOVE 0x0002
#endif
#ifndef SWP_NOZORDER
#define SWP_NOZORDER 0x0004
#endif
#ifndef SWP_NOREDRAW
#define SWP_NOREDRAW 0x0008
#endif
#ifndef SWP_NOACTIVATE
#define SWP_NOACTIVATE 0x0010
#endif
#ifndef SWP_FRAMECHANGED
#define SWP_FRAMECHANGED 0x0020
#endif
#ifndef SWP_SHOWWINDOW
#define SWP_SHOWWINDOW 0x0040
#endif
#ifndef SWP_HIDEWINDOW
#define SWP_HIDEWINDOW 0x0080
#endif
#ifndef SWP_NOCOPYBITS
#define SWP_NOCOPYBITS 0x0100
#endif
#ifndef SWP_NOOWNERZORDER
#define SWP_NOOWNERZORDER 0x0200
#endif
#ifndef SWP_NOSENDCHANGING
#define SWP_NOSENDCHANGING 0x0400
#endif
#ifndef GW_HWNDFIRST
#define GW_HWNDFIRST 0
#endif
#ifndef GW_HWNDLAST
#define GW_HWNDLAST 1
#endif
#ifndef GW_HWNDNEXT
#define GW_HWNDNEXT 2
#endif
#ifndef GW_HWNDPREV
#define GW_HWNDPREV 3
#endif
#ifndef GW_OWNER
#define GW_OWNER 4
#endif
#ifndef GW_CHILD
#define GW_CHILD 5
#endif
#ifndef IDC_ARROW
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#endif
#ifndef IDC_IBEAM
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#endif
#ifndef IDC_WAIT
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#endif
#ifndef IDC_CROSS
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#endif
#ifndef IDI_APPLICATION
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#endif
#ifndef IDI_HAND
#define IDI_HAND MAKEINTRESOURCEA(32513)
#endif
#ifndef IDI_QUESTION
#define IDI_QUESTION MAKEINTRESOURCEA(32514)
#endif
#ifndef IDI_EXCLAMATION
#define IDI_EXCLAMATION MAKEINTRESOURCEA(32515)
#endif
#ifndef IDI_ASTERISK
#define IDI_ASTERISK MAKEINTRESOURCEA(32516)
#endif

/* ---- dialogs ---- */
#ifndef DS_ABSALIGN
#define DS_ABSALIGN 0x01L
#endif
#ifndef DS_SYSMODAL
#define DS_SYSMODAL 0x02L
#endif
#ifndef DS_3DLOOK
#define DS_3DLOOK 0x04L
#endif
#ifndef DS_FIXEDSYS
#define DS_FIXEDSYS 0x08L
#endif
#ifndef DS_NOFAILCREATE
#define DS_NOFAILCREATE 0x10L
#endif
#ifndef DS_LOCALEDIT
#define DS_LOCALEDIT 0x20L
#endif
#ifndef DS_SETFONT
#define DS_SETFONT 0x40L
#endif
#ifndef DS_MODALFRAME
#define DS_MODALFRAME 0x80L
#endif
#ifndef DS_NOIDLEMSG
#define DS_NOIDLEMSG 0x100L
#endif
#ifndef DS_SETFOREGROUND
#define DS_SETFOREGROUND 0x200L
#endif
#ifndef DS_CONTROL
#define DS_CONTROL 0x0400L
#endif
#ifndef DS_CENTER
#define DS_CENTER 0x0800L
#endif
#ifndef DS_CENTERMOUSE
#define DS_CENTERMOUSE 0x1000L
#endif
#ifndef DS_CONTEXTHELP
#define DS_CONTEXTHELP 0x2000L
#endif
#ifndef DM_GETDEFID
#define DM_GETDEFID (WM_USER + 0)
#endif
#ifndef DM_SETDEFID
#define DM_SETDEFID (WM_USER + 1)
#endif
#ifndef DC_HASDEFID
#define DC_HASDEFID 0x534B
#endif
#ifndef CTLCOLOR_MSGBOX
#define CTLCOLOR_MSGBOX 0
#endif
#ifndef CTLCOLOR_EDIT
#define CTLCOLOR_EDIT 1
#endif
#ifndef CTLCOLOR_LISTBOX
#define CTLCOLOR_LISTBOX 2
#endif
#ifndef CTLCOLOR_BTN
#define CTLCOLOR_BTN 3
#endif
#ifndef CTLCOLOR_DLG
#define CTLCOLOR_DLG 4
#endif
#ifndef CTLCOLOR_SCROLLBAR
#define CTLCOLOR_SCROLLBAR 5
#endif
#ifndef CTLCOLOR_STATIC
#define CTLCOLOR_STATIC 6
#endif

/* ---- buttons ---- */
#ifndef BS_PUSHBUTTON
#define BS_PUSHBUTTON 0x00000000L
#endif
#ifndef BS_DEFPUSHBUTTON
#define BS_DEFPUSHBUTTON 0x00000001L
#endif
#ifndef BS_CHECKBOX
#define BS_CHECKBOX 0x00000002L
#endif
#ifndef BS_AUTOCHECKBOX
#define BS_AUTOCHECKBOX 0x00000003L
#endif
#ifndef BS_RADIOBUTTON
#define BS_RADIOBUTTON 0x00000004L
#endif
#ifndef BS_3STATE
#define BS_3STATE 0x00000005L
#endif
#ifndef BS_AUTO3STATE
#define BS_AUTO3STATE 0x00000006L
#endif
#ifndef BS_GROUPBOX
#define BS_GROUPBOX 0x00000007L
#endif
#ifndef BS_USERBUTTON
#define BS_USERBUTTON 0x00000008L
#endif
#ifndef BS_AUTORADIOBUTTON
#define BS_AUTORADIOBUTTON 0x00000009L
#endif
#ifndef BS_OWNERDRAW
#define BS_OWNERDRAW 0x0000000BL
#endif
#ifndef BS_TYPEMASK
#define BS_TYPEMASK 0x0000000FL
#endif
#ifndef BS_LEFTTEXT
#define BS_LEFTTEXT 0x00000020L
#endif
#ifndef BS_TEXT
#define BS_TEXT 0x00000000L
#endif
#ifndef BS_ICON
#define BS_ICON 0x00000040L
#endif
#ifndef BS_BITMAP
#define BS_BITMAP 0x00000080L
#endif
#ifndef BS_LEFT
#define BS_LEFT 0x00000100L
#endif
#ifndef BS_RIGHT
#define BS_RIGHT 0x00000200L
#endif
#ifndef BS_CENTER
#define BS_CENTER 0x00000300L
#endif
#ifndef BS_TOP
#define BS_TOP 0x00000400L
#endif
#ifndef BS_BOTTOM
#define BS_BOTTOM 0x00000800L
#endif
#ifndef BS_VCENTER
#define BS_VCENTER 0x00000C00L
#endif
#ifndef BS_PUSHLIKE
#define BS_PUSHLIKE 0x00001000L
#endif
#ifndef BS_MULTILINE
#define BS_MULTILINE 0x00002000L
#endif
#ifndef BS_NOTIFY
#define BS_NOTIFY 0x00004000L
#endif
#ifndef BS_FLAT
#define BS_FLAT 0x00008000L
#endif
#ifndef BST_UNCHECKED
#define BST_UNCHECKED 0x0000
#endif
#ifndef BST_CHECKED
#define BST_CHECKED 0x0001
#endif
#ifndef BST_INDETERMINATE
#define BST_INDETERMINATE 0x0002
#endif
#ifndef BST_PUSHED
#define BST_PUSHED 0x0004
#endif
#ifndef BST_FOCUS
#define BST_FOCUS 0x0008
#endif
#ifndef BM_GETCHECK
#define BM_GETCHECK 0x00F0
#endif
#ifndef BM_SETCHECK
#define BM_SETCHECK 0x00F1
#endif
#ifndef BM_GETSTATE
#define BM_GETSTATE 0x00F2
#endif
#ifndef BM_SETSTATE
#define BM_SETSTATE 0x00F3
#endif
#ifndef BM_SETSTYLE
#define BM_SETSTYLE 0x00F4
#endif
#ifndef BM_CLICK
#define BM_CLICK 0x00F5
#endif
#ifndef BM_GETIMAGE
#define BM_GETIMAGE 0x00F6
#endif
#ifndef BM_SETIMAGE
#define BM_SETIMAGE 0x00F7
#endif
#ifndef BN_CLICKED
#define BN_CLICKED 0
#endif
#ifndef BN_PAINT
#define BN_PAINT 1
#endif
#ifndef BN_HILITE
#define BN_HILITE 2
#endif
#ifndef BN_UNHILITE
#define BN_UNHILITE 3
#endif
#ifndef BN_DISABLE
#define BN_DISABLE 4
#endif
#ifndef BN_DOUBLECLICKED
#define BN_DOUBLECLICKED 5
#endif
#ifndef BN_SETFOCUS
#define BN_SETFOCUS 6
#endif
#ifndef BN_KILLFOCUS
#define BN_KILLFOCUS 7
#endif
#ifndef IMAGE_BITMAP
#define IMAGE_BITMAP 0
#endif
#ifndef IMAGE_ICON
#define IMAGE_ICON 1
#endif
#ifndef IMAGE_CURSOR
#define IMAGE_CURSOR 2
#endif

/* ---- statics ---- */
#ifndef SS_LEFT
#define SS_LEFT 0x00000000L
#endif
#ifndef SS_CENTER
#define SS_CENTER 0x00000001L
#endif
#ifndef SS_RIGHT
#define SS_RIGHT 0x00000002L
#endif
#ifndef SS_ICON
#define SS_ICON 0x00000003L
#endif
#ifndef SS_BLACKRECT
#define SS_BLACKRECT 0x00000004L
#endif
#ifndef SS_GRAYRECT
#define SS_GRAYRECT 0x00000005L
#endif
#ifndef SS_WHITERECT
#define SS_WHITERECT 0x00000006L
#endif
#ifndef SS_BLACKFRAME
#define SS_BLACKFRAME 0x00000007L
#endif
#ifndef SS_GRAYFRAME
#define SS_GRAYFRAME 0x00000008L
#endif
#ifndef SS_WHITEFRAME
#define SS_WHITEFRAME 0x00000009L
#endif
#ifndef SS_SIMPLE
#define SS_SIMPLE 0x0000000BL
#endif
#ifndef SS_LEFTNOWORDWRAP
#define SS_LEFTNOWORDWRAP 0x0000000CL
#endif
#ifndef SS_BITMAP
#define SS_BITMAP 0x0000000EL
#endif
#ifndef SS_ETCHEDHORZ
#define SS_ETCHEDHORZ 0x00000010L
#endif
#ifndef SS_ETCHEDVERT
#define SS_ETCHEDVERT 0x00000011L
#endif
#ifndef SS_ETCHEDFRAME
#define SS_ETCHEDFRAME 0x00000012L
#endif
#ifndef SS_TYPEMASK
#define SS_TYPEMASK 0x0000001FL
#endif
#ifndef SS_NOPREFIX
#define SS_NOPREFIX 0x00000080L
#endif
#ifndef SS_NOTIFY
#define SS_NOTIFY 0x00000100L
#endif
#ifndef SS_CENTERIMAGE
#define SS_CENTERIMAGE 0x00000200L
#endif
#ifndef SS_SUNKEN
#define SS_SUNKEN 0x00001000L
#endif
#ifndef STM_SETICON
#define STM_SETICON 0x0170
#endif
#ifndef STM_GETICON
#define STM_GETICON 0x0171
#endif
#ifndef STM_SETIMAGE
#define STM_SETIMAGE 0x0172
#endif
#ifndef STM_GETIMAGE
#define STM_GETIMAGE 0x0173
#endif
#ifndef STN_CLICKED
#define STN_CLICKED 0
#endif
#ifndef STN_DBLCLK
#define STN_DBLCLK 1
#endif
#ifndef STN_ENABLE
#define STN_ENABLE 2
#endif
#ifndef STN_DISABLE
#define STN_DISABLE 3
#endif

/* ---- edits ---- */
#ifndef ES_LEFT
#define ES_LEFT 0x0000L
#endif
#ifndef ES_CENTER
#define ES_CENTER 0x0001L
#endif
#ifndef ES_RIGHT
#define ES_RIGHT 0x0002L
#endif
#ifndef ES_MULTILINE
#define ES_MULTILINE 0x0004L
#endif
#ifndef ES_UPPERCASE
#define ES_UPPERCASE 0x0008L
#endif
#ifndef ES_LOWERCASE
#define ES_LOWERCASE 0x0010L
#endif
#ifndef ES_PASSWORD
#define ES_PASSWORD 0x0020L
#endif
#ifndef ES_AUTOVSCROLL
#define ES_AUTOVSCROLL 0x0040L
#endif
#ifndef ES_AUTOHSCROLL
#define ES_AUTOHSCROLL 0x0080L
#endif
#ifndef ES_NOHIDESEL
#define ES_NOHIDESEL 0x0100L
#endif
#ifndef ES_READONLY
#define ES_READONLY 0x0800L
#endif
#ifndef ES_WANTRETURN
#define ES_WANTRETURN 0x1000L
#endif
#ifndef ES_NUMBER
#define ES_NUMBER 0x2000L
#endif
#ifndef EM_GETSEL
#define EM_GETSEL 0x00B0
#endif
#ifndef EM_SETSEL
#define EM_SETSEL 0x00B1
#endif
#ifndef EM_GETRECT
#define EM_GETRECT 0x00B2
#endif
#ifndef EM_SCROLLCARET
#define EM_SCROLLCARET 0x00B7
#endif
#ifndef EM_GETMODIFY
#define EM_GETMODIFY 0x00B8
#endif
#ifndef EM_SETMODIFY
#define EM_SETMODIFY 0x00B9
#endif
#ifndef EM_GETLINECOUNT
#define EM_GETLINECOUNT 0x00BA
#endif
#ifndef EM_LINEINDEX
#define EM_LINEINDEX 0x00BB
#endif
#ifndef EM_LINELENGTH
#define EM_LINELENGTH 0x00C1
#endif
#ifndef EM_REPLACESEL
#define EM_REPLACESEL 0x00C2
#endif
#ifndef EM_GETLINE
#define EM_GETLINE 0x00C4
#endif
#ifndef EM_LIMITTEXT
#define EM_LIMITTEXT 0x00C5
#endif
#ifndef EM_CANUNDO
#define EM_CANUNDO 0x00C6
#endif
#ifndef EM_UNDO
#define EM_UNDO 0x00C7
#endif
#ifndef EM_SETPASSWORDCHAR
#define EM_SETPASSWORDCHAR 0x00CC
#endif
#ifndef EM_EMPTYUNDOBUFFER
#define EM_EMPTYUNDOBUFFER 0x00CD
#endif
#ifndef EM_SETREADONLY
#define EM_SETREADONLY 0x00CF
#endif
#ifndef EM_GETLIMITTEXT
#define EM_GETLIMITTEXT 0x00D5
#endif
#ifndef EM_SETLIMITTEXT
#define EM_SETLIMITTEXT EM_LIMITTEXT
#endif
#ifndef EN_SETFOCUS
#define EN_SETFOCUS 0x0100
#endif
#ifndef EN_KILLFOCUS
#define EN_KILLFOCUS 0x0200
#endif
#ifndef EN_CHANGE
#define EN_CHANGE 0x0300
#endif
#ifndef EN_UPDATE
#define EN_UPDATE 0x0400
#endif
#ifndef EN_ERRSPACE
#define EN_ERRSPACE 0x0500
#endif
#ifndef EN_MAXTEXT
#define EN_MAXTEXT 0x0501
#endif
#ifndef EN_HSCROLL
#define EN_HSCROLL 0x0601
#endif
#ifndef EN_VSCROLL
#define EN_VSCROLL 0x0602
#endif

/* ---- list boxes ---- */
#ifndef LBS_NOTIFY
#define LBS_NOTIFY 0x0001L
#endif
#ifndef LBS_SORT
#define LBS_SORT 0x0002L
#endif
#ifndef LBS_NOREDRAW
#define LBS_NOREDRAW 0x0004L
#endif
#ifndef LBS_MULTIPLESEL
#define LBS_MULTIPLESEL 0x0008L
#endif
#ifndef LBS_OWNERDRAWFIXED
#define LBS_OWNERDRAWFIXED 0x0010L
#endif
#ifndef LBS_HASSTRINGS
#define LBS_HASSTRINGS 0x0040L
#endif
#ifndef LBS_USETABSTOPS
#define LBS_USETABSTOPS 0x0080L
#endif
#ifndef LBS_NOINTEGRALHEIGHT
#define LBS_NOINTEGRALHEIGHT 0x0100L
#endif
#ifndef LBS_MULTICOLUMN
#define LBS_MULTICOLUMN 0x0200L
#endif
#ifndef LBS_WANTKEYBOARDINPUT
#define LBS_WANTKEYBOARDINPUT 0x0400L
#endif
#ifndef LBS_EXTENDEDSEL
#define LBS_EXTENDEDSEL 0x0800L
#endif
#ifndef LBS_DISABLENOSCROLL
#define LBS_DISABLENOSCROLL 0x1000L
#endif
#ifndef LBS_NOSEL
#define LBS_NOSEL 0x4000L
#endif
#ifndef LBS_STANDARD
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)
#endif
#ifndef LB_OKAY
#define LB_OKAY 0
#endif
#ifndef LB_ERR
#define LB_ERR (-1)
#endif
#ifndef LB_ERRSPACE
#define LB_ERRSPACE (-2)
#endif
#ifndef LB_ADDSTRING
#define LB_ADDSTRING 0x0180
#endif
#ifndef LB_INSERTSTRING
#define LB_INSERTSTRING 0x0181
#endif
#ifndef LB_DELETESTRING
#define LB_DELETESTRING 0x0182
#endif
#ifndef LB_SELITEMRANGEEX
#define LB_SELITEMRANGEEX 0x0183
#endif
#ifndef LB_RESETCONTENT
#define LB_RESETCONTENT 0x0184
#endif
#ifndef LB_SETSEL
#define LB_SETSEL 0x0185
#endif
#ifndef LB_SETCURSEL
#define LB_SETCURSEL 0x0186
#endif
#ifndef LB_GETSEL
#define LB_GETSEL 0x0187
#endif
#ifndef LB_GETCURSEL
#define LB_GETCURSEL 0x0188
#endif
#ifndef LB_GETTEXT
#define LB_GETTEXT 0x0189
#endif
#ifndef LB_GETTEXTLEN
#define LB_GETTEXTLEN 0x018A
#endif
#ifndef LB_GETCOUNT
#define LB_GETCOUNT 0x018B
#endif
#ifndef LB_SELECTSTRING
#define LB_SELECTSTRING 0x018C
#endif
#ifndef LB_GETTOPINDEX
#define LB_GETTOPINDEX 0x018E
#endif
#ifndef LB_FINDSTRING
#define LB_FINDSTRING 0x018F
#endif
#ifndef LB_GETSELCOUNT
#define LB_GETSELCOUNT 0x0190
#endif
#ifndef LB_GETSELITEMS
#define LB_GETSELITEMS 0x0191
#endif
#ifndef LB_SETTOPINDEX
#define LB_SETTOPINDEX 0x0197
#endif
#ifndef LB_GETITEMRECT
#define LB_GETITEMRECT 0x0198
#endif
#ifndef LB_GETITEMDATA
#define LB_GETITEMDATA 0x0199
#endif
#ifndef LB_SETITEMDATA
#define LB_SETITEMDATA 0x019A
#endif
#ifndef LB_SETCARETINDEX
#define LB_SETCARETINDEX 0x019E
#endif
#ifndef LB_GETCARETINDEX
#define LB_GETCARETINDEX 0x019F
#endif
#ifndef LB_SETITEMHEIGHT
#define LB_SETITEMHEIGHT 0x01A0
#endif
#ifndef LB_GETITEMHEIGHT
#define LB_GETITEMHEIGHT 0x01A1
#endif
#ifndef LB_FINDSTRINGEXACT
#define LB_FINDSTRINGEXACT 0x01A2
#endif
#ifndef LBN_ERRSPACE
#define LBN_ERRSPACE (-2)
#endif
#ifndef LBN_SELCHANGE
#define LBN_SELCHANGE 1
#endif
#ifndef LBN_DBLCLK
#define LBN_DBLCLK 2
#endif
#ifndef LBN_SELCANCEL
#define LBN_SELCANCEL 3
#endif
#ifndef LBN_SETFOCUS
#define LBN_SETFOCUS 4
#endif
#ifndef LBN_KILLFOCUS
#define LBN_KILLFOCUS 5
#endif

/* ---- combo boxes ---- */
#ifndef CBS_SIMPLE
#define CBS_SIMPLE 0x0001L
#endif
#ifndef CBS_DROPDOWN
#define CBS_DROPDOWN 0x0002L
#endif
#ifndef CBS_DROPDOWNLIST
#define CBS_DROPDOWNLIST 0x0003L
#endif
#ifndef CBS_OWNERDRAWFIXED
#define CBS_OWNERDRAWFIXED 0x0010L
#endif
#ifndef CBS_AUTOHSCROLL
#define CBS_AUTOHSCROLL 0x0040L
#endif
#ifndef CBS_OEMCONVERT
#define CBS_OEMCONVERT 0x0080L
#endif
#ifndef CBS_SORT
#define CBS_SORT 0x0100L
#endif
#ifndef CBS_HASSTRINGS
#define CBS_HASSTRINGS 0x0200L
#endif
#ifndef CBS_NOINTEGRALHEIGHT
#define CBS_NOINTEGRALHEIGHT 0x0400L
#endif
#ifndef CBS_DISABLENOSCROLL
#define CBS_DISABLENOSCROLL 0x0800L
#endif
#ifndef CBS_UPPERCASE
#define CBS_UPPERCASE 0x2000L
#endif
#ifndef CBS_LOWERCASE
#define CBS_LOWERCASE 0x4000L
#endif
#ifndef CB_OKAY
#define CB_OKAY 0
#endif
#ifndef CB_ERR
#define CB_ERR (-1)
#endif
#ifndef CB_ERRSPACE
#define CB_ERRSPACE (-2)
#endif
#ifndef CB_GETEDITSEL
#define CB_GETEDITSEL 0x0140
#endif
#ifndef CB_LIMITTEXT
#define CB_LIMITTEXT 0x0141
#endif
#ifndef CB_SETEDITSEL
#define CB_SETEDITSEL 0x0142
#endif
#ifndef CB_ADDSTRING
#define CB_ADDSTRING 0x0143
#endif
#ifndef CB_DELETESTRING
#define CB_DELETESTRING 0x0144
#endif
#ifndef CB_GETCOUNT
#define CB_GETCOUNT 0x0146
#endif
#ifndef CB_GETCURSEL
#define CB_GETCURSEL 0x0147
#endif
#ifndef CB_GETLBTEXT
#define CB_GETLBTEXT 0x0148
#endif
#ifndef CB_GETLBTEXTLEN
#define CB_GETLBTEXTLEN 0x0149
#endif
#ifndef CB_INSERTSTRING
#define CB_INSERTSTRING 0x014A
#endif
#ifndef CB_RESETCONTENT
#define CB_RESETCONTENT 0x014B
#endif
#ifndef CB_FINDSTRING
#define CB_FINDSTRING 0x014C
#endif
#ifndef CB_SELECTSTRING
#define CB_SELECTSTRING 0x014D
#endif
#ifndef CB_SETCURSEL
#define CB_SETCURSEL 0x014E
#endif
#ifndef CB_SHOWDROPDOWN
#define CB_SHOWDROPDOWN 0x014F
#endif
#ifndef CB_GETITEMDATA
#define CB_GETITEMDATA 0x0150
#endif
#ifndef CB_SETITEMDATA
#define CB_SETITEMDATA 0x0151
#endif
#ifndef CB_GETDROPPEDCONTROLRECT
#define CB_GETDROPPEDCONTROLRECT 0x0152
#endif
#ifndef CB_SETITEMHEIGHT
#define CB_SETITEMHEIGHT 0x0153
#endif
#ifndef CB_GETITEMHEIGHT
#define CB_GETITEMHEIGHT 0x0154
#endif
#ifndef CB_GETDROPPEDSTATE
#define CB_GETDROPPEDSTATE 0x0157
#endif
#ifndef CB_FINDSTRINGEXACT
#define CB_FINDSTRINGEXACT 0x0158
#endif
#ifndef CBN_ERRSPACE
#define CBN_ERRSPACE (-1)
#endif
#ifndef CBN_SELCHANGE
#define CBN_SELCHANGE 1
#endif
#ifndef CBN_DBLCLK
#define CBN_DBLCLK 2
#endif
#ifndef CBN_SETFOCUS
#define CBN_SETFOCUS 3
#endif
#ifndef CBN_KILLFOCUS
#define CBN_KILLFOCUS 4
#endif
#ifndef CBN_EDITCHANGE
#define CBN_EDITCHANGE 5
#endif
#ifndef CBN_EDITUPDATE
#define CBN_EDITUPDATE 6
#endif
#ifndef CBN_DROPDOWN
#define CBN_DROPDOWN 7
#endif
#ifndef CBN_CLOSEUP
#define CBN_CLOSEUP 8
#endif
#ifndef CBN_SELENDOK
#define CBN_SELENDOK 9
#endif
#ifndef CBN_SELENDCANCEL
#define CBN_SELENDCANCEL 10
#endif

/* ---- scroll bars ---- */
#ifndef SBS_HORZ
#define SBS_HORZ 0x0000L
#endif
#ifndef SBS_VERT
#define SBS_VERT 0x0001L
#endif
#ifndef SB_HORZ
#define SB_HORZ 0
#endif
#ifndef SB_VERT
#define SB_VERT 1
#endif
#ifndef SB_CTL
#define SB_CTL 2
#endif
#ifndef SB_BOTH
#define SB_BOTH 3
#endif
#ifndef SB_LINEUP
#define SB_LINEUP 0
#endif
#ifndef SB_LINELEFT
#define SB_LINELEFT 0
#endif
#ifndef SB_LINEDOWN
#define SB_LINEDOWN 1
#endif
#ifndef SB_LINERIGHT
#define SB_LINERIGHT 1
#endif
#ifndef SB_PAGEUP
#define SB_PAGEUP 2
#endif
#ifndef SB_PAGELEFT
#define SB_PAGELEFT 2
#endif
#ifndef SB_PAGEDOWN
#define SB_PAGEDOWN 3
#endif
#ifndef SB_PAGERIGHT
#define SB_PAGERIGHT 3
#endif
#ifndef SB_THUMBPOSITION
#define SB_THUMBPOSITION 4
#endif
#ifndef SB_THUMBTRACK
#define SB_THUMBTRACK 5
#endif
#ifndef SB_TOP
#define SB_TOP 6
#endif
#ifndef SB_LEFT
#define SB_LEFT 6
#endif
#ifndef SB_BOTTOM
#define SB_BOTTOM 7
#endif
#ifndef SB_RIGHT
#define SB_RIGHT 7
#endif
#ifndef SB_ENDSCROLL
#define SB_ENDSCROLL 8
#endif
#ifndef SBM_SETPOS
#define SBM_SETPOS 0x00E0
#endif
#ifndef SBM_GETPOS
#define SBM_GETPOS 0x00E1
#endif
#ifndef SBM_SETRANGE
#define SBM_SETRANGE 0x00E2
#endif
#ifndef SBM_GETRANGE
#define SBM_GETRANGE 0x00E3
#endif
#ifndef SBM_ENABLE_ARROWS
#define SBM_ENABLE_ARROWS 0x00E4
#endif
#ifndef SBM_SETRANGEREDRAW
#define SBM_SETRANGEREDRAW 0x00E6
#endif
#ifndef ESB_ENABLE_BOTH
#define ESB_ENABLE_BOTH 0x0000
#endif
#ifndef ESB_DISABLE_BOTH
#define ESB_DISABLE_BOTH 0x0003
#endif

/* Names the Windows headers give only with their A suffix. */
typedef CREATESTRUCTA* LPCREATESTRUCT;
typedef TEXTMETRICA* LPTEXTMETRIC;

/* GetNextWindow is a member of CWnd. */
#ifdef GetNextWindow
#undef GetNextWindow
#endif

/* Accelerator tables. */
struct HACCEL__;
typedef struct HACCEL__* HACCEL;

/* The notification header of WM_NOTIFY; its members are declared with the
 * common controls. */
struct tagNMHDR;
typedef struct tagNMHDR NMHDR;
typedef struct tagNMHDR* LPNMHDR;

