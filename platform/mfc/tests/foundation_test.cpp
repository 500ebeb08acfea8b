// Strings, rectangles, run-time classes, the object array and archives.
#include <gtest/gtest.h>

#include <cstring>

#include "afxext.h"

namespace {

// Checks the value types and object services of the class library: string slicing, editing and
// formatting, substring extraction, rectangle arithmetic, run-time class creation, the pointer
// array and archives. The small classes declared midway feed the later tests: CShape writes itself
// to an archive, CSquare inherits that Serialize and can be created from its class, and
// CAbstractThing can be identified but not created. The archive tests store into a byte vector and
// load from it again, so reads must follow the order of the writes.
TEST(CStringOps, SlicesClampToTheString) {
  CString s("Quen Alto+");
  struct Case {
    CString got;
    const char* want;
  };
  // A start below zero becomes 0 while the count stays as given, so Mid(-3, 4) still yields four
  // characters. Counts past the end are cut, and negative counts give an empty string.
  const Case cases[] = {
      {s.Mid(5), "Alto+"},   {s.Mid(5, 2), "Al"},  {s.Mid(-3, 4), "Quen"}, {s.Mid(20), ""},
      {s.Mid(3, -1), ""},    {s.Left(4), "Quen"},  {s.Left(99), "Quen Alto+"}, {s.Left(-1), ""},
      {s.Right(5), "Alto+"}, {s.Right(99), "Quen Alto+"}, {s.SpanIncluding("Quen"), "Quen"},
      {s.SpanExcluding(" +"), "Quen"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.got, c.want);
  // The string has ten characters, so index 10 is the first one past the text; it reads as 0, as
  // does a negative index.
  EXPECT_EQ(s.GetAt(-1), 0);
  EXPECT_EQ(s.GetAt(10), 0);
  EXPECT_EQ(s[0], 'Q');
}

TEST(CStringOps, SearchEditAndCompare) {
  CString s("a,b;;c,");
  EXPECT_EQ(s.Find(','), 1);
  // The commas are at 1 and 6, so a search starting at 2 skips the first one. A start at 7, the
  // length, finds nothing.
  EXPECT_EQ(s.Find(',', 2), 6);
  EXPECT_EQ(s.Find(",", 7), -1);
  EXPECT_EQ(s.Find('x'), -1);
  // A negative start is not moved up to 0: it finds nothing, although the string holds semicolons.
  EXPECT_EQ(s.Find(';', -1), -1);
  EXPECT_EQ(s.ReverseFind(';'), 4);
  EXPECT_EQ(s.FindOneOf(";"), 3);
  EXPECT_EQ(s.Replace(";;", ";"), 1);
  EXPECT_STREQ(s, "a,b;c,");
  // An empty pattern would match at each position, so it must count as no match.
  EXPECT_EQ(s.Replace("", "x"), 0);
  EXPECT_EQ(s.Remove(','), 2);
  EXPECT_STREQ(s, "ab;c");
  // The insert position is cut to the length, giving "ab;c!", before the first two characters go.
  s.Insert(99, "!");
  s.Delete(0, 2);
  EXPECT_STREQ(s, ";c!");

  CString t("  \tpad \n");
  t.TrimLeft();
  EXPECT_STREQ(t, "pad \n");
  t.TrimRight();
  EXPECT_STREQ(t, "pad");
  EXPECT_EQ(CString("abc").Compare("abd"), -1);
  EXPECT_EQ(CString("ABC").CompareNoCase("abc"), 0);
  EXPECT_TRUE(CString("x") == "x");
  EXPECT_TRUE("y" != CString("x"));
  EXPECT_STREQ("1:" + CString("Quen") + ' ' + "Mira", "1:Quen Mira");
}

TEST(CStringOps, FormatAndBuffersFollowTheCRuntime) {
  CString s;
  // Rounding -0.04 to one decimal keeps its sign, and "-0.0" fills the four columns exactly; the 7
  // is padded to three.
  s.Format("%d:%s %4.1f %3d%%", 2, "Quen Alto", -0.04, 7);
  EXPECT_STREQ(s, "2:Quen Alto -0.0   7%");
  s.Format("%.6f", -0.0);
  EXPECT_STREQ(s, "-0.000000");

  CString b("old");
  char* p = b.GetBuffer(16);
  std::strcpy(p, "new text");
  b.ReleaseBuffer();
  EXPECT_STREQ(b, "new text");
  EXPECT_EQ(b.GetLength(), 8);
  // Writing through the pointer does not change the stored length. ReleaseBuffer without an
  // argument finds it again from the terminator, here at index 3.
  p = b.GetBuffer(0);
  p[3] = 0;
  b.ReleaseBuffer();
  EXPECT_STREQ(b, "new");
  // The string is cut to two characters first, and a release length of 99 must not lengthen it
  // again.
  b.GetBufferSetLength(2);
  b.ReleaseBuffer(99);
  EXPECT_STREQ(b, "ne");
}

TEST(CStringOps, SubstringsOfDocumentStrings) {
  const char* doc = "Nova\n\nNova\n\n\nNova.Document\nNova Document";
  CString part;
  // Two newlines in a row enclose an empty field, which still counts: the text has seven fields, 0
  // to 6, and the empty ones return TRUE as well.
  const char* want[] = {"Nova", "", "Nova", "", "", "Nova.Document", "Nova Document"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_TRUE(AfxExtractSubString(part, doc, i));
    EXPECT_STREQ(part, want[i]) << i;
  }
  // The return value tells a missing field from an empty one; the output string is emptied too, so
  // no earlier field remains in it.
  EXPECT_FALSE(AfxExtractSubString(part, doc, 7));
  EXPECT_STREQ(part, "");
  EXPECT_FALSE(AfxExtractSubString(part, nullptr, 0));
  EXPECT_FALSE(AfxExtractSubString(part, doc, -1));
}

TEST(Geometry, RectanglesHaveHalfOpenEdges) {
  CRect r(10, 20, 30, 40);
  EXPECT_EQ(r.Width(), 20);
  EXPECT_EQ(r.Size(), CSize(20, 20));
  EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
  EXPECT_FALSE(r.PtInRect(CPoint(30, 25)));
  EXPECT_FALSE(r.PtInRect(CPoint(15, 40)));

  CRect i;
  // The larger left and top (25, 35) and the smaller right and bottom (30, 40) bound the shared
  // part.
  EXPECT_TRUE(i.IntersectRect(&r, CRect(25, 35, 50, 50)));
  EXPECT_EQ(i, CRect(25, 35, 30, 40));
  EXPECT_FALSE(i.IntersectRect(&r, CRect(30, 20, 40, 40)));  // touching edges share nothing
  EXPECT_TRUE(i.IsRectNull());
  CRect u;
  EXPECT_TRUE(u.UnionRect(&r, CRect(0, 0, 0, 0)));  // an empty one adds nothing
  EXPECT_EQ(u, r);
  EXPECT_EQ(r | CRect(0, 0, 5, 5), CRect(0, 0, 30, 40));

  CRect m = r;
  m.InflateRect(2, 3);
  EXPECT_EQ(m, CRect(8, 17, 32, 43));
  m.DeflateRect(2, 3, 2, 3);
  EXPECT_EQ(m, r);
  m.OffsetRect(CPoint(-10, -20));
  EXPECT_EQ(m.TopLeft(), CPoint(0, 0));
  // The right edge lies left of the left one, so the rectangle counts as empty until NormalizeRect
  // swaps the edges.
  CRect n(5, 5, 1, 1);
  EXPECT_TRUE(n.IsRectEmpty());
  n.NormalizeRect();
  EXPECT_EQ(n, CRect(1, 1, 5, 5));
  // The low word 0x0002 is x and the high word 0xFFFF is y, which reads as -1 only when
  // sign-extended.
  EXPECT_EQ(CPoint(0xFFFF0002), CPoint(2, -1)) << "packed points are signed words";
}

class CShape : public CObject {
  DECLARE_SERIAL(CShape)
 public:
  int m_corners = 0;
  void Serialize(CArchive& ar) override {
    // One method serves both directions, so the two branches must handle the same fields with the
    // same types in the same order. The count travels as a LONG to fix its width.
    if (ar.IsStoring())
      ar << static_cast<LONG>(m_corners);
    else {
      LONG n;
      ar >> n;
      m_corners = n;
    }
  }
};
IMPLEMENT_SERIAL(CShape, CObject, 1)

class CSquare : public CShape {
  // Adds no Serialize of its own, so its corner count is stored in CShape's form.
  DECLARE_DYNCREATE(CSquare)
};
IMPLEMENT_DYNCREATE(CSquare, CShape)

class CAbstractThing : public CObject {
  DECLARE_DYNAMIC(CAbstractThing)
};
IMPLEMENT_DYNAMIC(CAbstractThing, CObject)

TEST(RunTimeClasses, CreationByClassAndByName) {
  CObject* made = RUNTIME_CLASS(CSquare)->CreateObject();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CSquare)));
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CShape)));
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(made->IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_STREQ(made->GetRuntimeClass()->m_lpszClassName, "CSquare");
  delete made;

  CAbstractThing thing;
  EXPECT_STREQ(thing.GetRuntimeClass()->m_lpszClassName, "CAbstractThing");
  // Clears the thread's error first, so the code read below can only come from the failed
  // CreateObject.
  SetLastError(0);
  EXPECT_EQ(RUNTIME_CLASS(CAbstractThing)->CreateObject(), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_EQ(CRuntimeClass::FromName("CShape"), RUNTIME_CLASS(CShape));
  EXPECT_EQ(CRuntimeClass::FromName("CFrameWnd"), RUNTIME_CLASS(CFrameWnd));
  EXPECT_EQ(CRuntimeClass::FromName("NoSuchClass"), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);
  EXPECT_TRUE(RUNTIME_CLASS(CView)->IsDerivedFrom(RUNTIME_CLASS(CCmdTarget)));
}

TEST(ObjectArrays, IndexesOutOfRangeChangeNothing) {
  // The array holds plain pointers and does not delete them: s1 and s2 live on the stack.
  CObArray a;
  CSquare s1, s2;
  EXPECT_EQ(a.Add(&s1), 0);
  a.InsertAt(3, &s2);  // past the end: the gap is filled with nulls
  EXPECT_EQ(a.GetSize(), 4);
  EXPECT_EQ(a.GetAt(1), nullptr);
  EXPECT_EQ(a[3], &s2);
  EXPECT_EQ(a.GetAt(4), nullptr);
  EXPECT_EQ(a.GetAt(-1), nullptr);
  a.SetAt(9, &s1);
  a.InsertAt(-1, &s1);
  a.RemoveAt(7);
  EXPECT_EQ(a.GetSize(), 4);
  // The count is cut to the three elements from index 1 on, so only the first remains.
  a.RemoveAt(1, 99);
  EXPECT_EQ(a.GetSize(), 1);
  // Unlike SetAt, this call extends the array: index 2 makes the size 3 and leaves a null at index
  // 1.
  a.SetAtGrow(2, &s2);
  EXPECT_EQ(a.GetSize(), 3);
  a.SetSize(-5);
  EXPECT_EQ(a.GetSize(), 3);
  EXPECT_EQ(a.GetUpperBound(), 2);
}

TEST(Archives, ObjectsAndValuesRoundTrip) {
  std::vector<BYTE> bytes;
  {
    // The inner scope ends the storing archive before its bytes are read back.
    CArchive out(bytes, CArchive::store);
    CObArray shapes;
    CShape a;
    a.m_corners = 3;
    CSquare b;
    b.m_corners = 4;
    shapes.Add(&a);
    shapes.Add(nullptr);
    shapes.Add(&b);
    shapes.Serialize(out);
    out << CString("end") << 2.5;
  }
  CArchive in(bytes, CArchive::load);
  CObArray back;
  back.Serialize(in);
  ASSERT_EQ(back.GetSize(), 3);
  EXPECT_EQ(static_cast<CShape*>(back[0])->m_corners, 3);
  EXPECT_EQ(back[1], nullptr);
  // The archive records the class of the object itself, so a CSquare comes back as one and not as
  // a plain CShape.
  EXPECT_TRUE(back[2]->IsKindOf(RUNTIME_CLASS(CSquare)));
  EXPECT_EQ(static_cast<CShape*>(back[2])->m_corners, 4);
  CString tail;
  double d = 0;
  in >> tail >> d;
  EXPECT_STREQ(tail, "end");
  EXPECT_EQ(d, 2.5);
  // Loading created these objects on the heap, and the array leaves them to its user. Deleting the
  // null in the middle does nothing.
  for (INT_PTR i = 0; i < back.GetSize(); ++i) delete back[i];
}

TEST(Archives, DamagedArchivesThrowWithTheirCause) {
  struct Case {
    std::vector<BYTE> bytes;
    int cause;
  };
  std::vector<BYTE> unknown_class;
  {
    CArchive out(unknown_class, CArchive::store);
    // Writes the start of a one-element array by hand, naming a class that is not registered.
    out.WriteCount(1);
    out << CString("CNoSuchShape") << static_cast<WORD>(1);
  }
  // The third entry announces one element and a name of 200 characters, but only one character
  // follows.
  const Case cases[] = {
      {{}, CArchiveException::endOfFile},
      {{0xFF, 0xFF, 0xFF, 0x7F}, CArchiveException::endOfFile},  // a count far past the data
      {{1, 0, 0, 0, 200, 0, 0, 0, 'C'}, CArchiveException::endOfFile},
      {unknown_class, CArchiveException::badClass},
  };
  for (const Case& c : cases) {
    // The archive takes a vector it may write to, so the constant case is copied.
    std::vector<BYTE> bytes = c.bytes;
    CArchive in(bytes, CArchive::load);
    CObArray a;
    try {
      a.Serialize(in);
      ADD_FAILURE() << "no exception";
    } catch (CArchiveException* e) {
      EXPECT_EQ(e->m_cause, c.cause);
      char text[128];
      EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
      // The exception is thrown as a pointer, so the catcher must release it, and with Delete
      // rather than delete.
      e->Delete();
    }
    // A failed load must not leave the array with the announced number of elements.
    EXPECT_EQ(a.GetSize(), 0);
  }
}

}  // namespace
