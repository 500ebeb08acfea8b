// Documents, document templates and the application's list of templates.
#include <algorithm>

#include "afxwin.h"

namespace {

// A position in a vector: its index plus one, as an opaque pointer.
POSITION position_of(size_t index) { return reinterpret_cast<POSITION>(index + 1); }
// A null position wraps round to the largest size_t, so callers must test for null as well as for
// the range.
size_t index_of(POSITION pos) { return reinterpret_cast<uintptr_t>(pos) - 1; }

}  // namespace

// Ties documents to their views, frames and templates. A template creates the document and then a
// frame that creates the view; the document lists its views, and each view points back to it.
// Removing the last view closes an auto-deleting document, so m_bAutoDelete is switched off
// wherever views may go while the document is still in use. The manager owns the templates and
// sends new and open requests to the first one.
IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
END_MESSAGE_MAP()

// ---- CDocument ----

CDocument::CDocument() = default;

CDocument::~CDocument() {
  // Views still attached no longer have a document.
  for (CView* view : m_viewList) view->m_pDocument = nullptr;
  m_viewList.clear();
  // The template must forget the document here, or it would keep a pointer to a deleted object.
  if (m_pDocTemplate != nullptr) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCSTR lpszTitle) {
  m_strTitle = lpszTitle ? lpszTitle : "";
  UpdateFrameCounts();
}

void CDocument::SetPathName(LPCSTR lpszPathName, BOOL) {
  m_strPathName = lpszPathName ? lpszPathName : "";
  CString title = m_strPathName;
  // ReverseFind gives -1 for a missing character, so the larger result is the last separator of
  // either kind. For "C:\a/b.txt" these are 2 and 4, and the title becomes "b.txt".
  int slash = std::max(title.ReverseFind('\\'), title.ReverseFind('/'));
  if (slash >= 0) title = title.Mid(slash + 1);
  SetTitle(title);
}

void CDocument::AddView(CView* pView) {
  // A view is listed once; adding it again changes nothing and sends no notice.
  if (pView == nullptr || std::find(m_viewList.begin(), m_viewList.end(), pView) != m_viewList.end()) return;
  m_viewList.push_back(pView);
  pView->m_pDocument = this;
  OnChangedViewList();
}

void CDocument::RemoveView(CView* pView) {
  auto it = std::find(m_viewList.begin(), m_viewList.end(), pView);
  if (it == m_viewList.end()) return;
  m_viewList.erase(it);
  pView->m_pDocument = nullptr;
  // This may delete the document when the last view has gone, so nothing may touch a member after
  // it.
  OnChangedViewList();
}

POSITION CDocument::GetFirstViewPosition() const { return m_viewList.empty() ? nullptr : position_of(0); }

CView* CDocument::GetNextView(POSITION& rPosition) const {
  size_t i = index_of(rPosition);
  if (rPosition == nullptr || i >= m_viewList.size()) {
    rPosition = nullptr;
    return nullptr;
  }
  // The position moves on before the view is returned and becomes null after the last one, which
  // ends the caller's loop. With two views it goes 1, 2, null.
  rPosition = i + 1 < m_viewList.size() ? position_of(i + 1) : nullptr;
  return m_viewList[i];
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
  // The loop runs over a copy, since an OnUpdate that adds or removes views would invalidate
  // iterators into the list itself.
  std::vector<CView*> views = m_viewList;
  for (CView* view : views)
    if (view != pSender) view->OnUpdate(pSender, lHint, pHint);
}

BOOL CDocument::OnNewDocument() {
  // Contents go first and the modified flag is cleared last, so changes made by DeleteContents do
  // not leave a new document marked as modified.
  DeleteContents();
  m_strPathName.Empty();
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCSTR) {
  AfxMessageBox("This program has no document files to open.", MB_OK | MB_ICONEXCLAMATION);
  return FALSE;
}

BOOL CDocument::OnSaveDocument(LPCSTR) {
  AfxMessageBox("This program has no document files to save.", MB_OK | MB_ICONEXCLAMATION);
  return FALSE;
}

void CDocument::OnCloseDocument() {
  // The views must not delete the document while their frames go.
  BOOL auto_delete = m_bAutoDelete;
  // With the flag off, the removal of the last view in the loop below does not come back here
  // through OnChangedViewList and delete the document twice.
  m_bAutoDelete = FALSE;
  // Destroying a window is expected to take its view off the list. The limit of 1000 rounds ends
  // the loop if a view stays listed.
  for (int guard = 0; !m_viewList.empty() && guard < 1000; ++guard) {
    CView* view = m_viewList.front();
    CFrameWnd* frame = view->GetParentFrame();
    if (frame != nullptr && frame->m_hWnd != nullptr) {
      frame->DestroyWindow();
    } else if (view->m_hWnd != nullptr) {
      view->DestroyWindow();
    } else {
      // A view without any window gets no destruction message, so it is taken off by hand.
      RemoveView(view);
    }
  }
  m_bAutoDelete = auto_delete;
  DeleteContents();
  // The caller must not use the document after this call unless it had auto-delete off.
  if (m_bAutoDelete) delete this;
}

BOOL CDocument::CanCloseFrame(CFrameWnd*) { return SaveModified(); }

BOOL CDocument::SaveModified() {
  // Without document files there is nothing to save.
  return TRUE;
}

void CDocument::OnChangedViewList() {
  // An auto-deleting document does not outlive its last view; OnCloseDocument may delete it, hence
  // the return straight after.
  if (m_viewList.empty() && m_bAutoDelete) {
    OnCloseDocument();
    return;
  }
  UpdateFrameCounts();
}

void CDocument::UpdateFrameCounts() {
  // Refreshes the titles of the frames; views without a live frame window are passed over.
  for (CView* view : m_viewList)
    if (CFrameWnd* frame = view->GetParentFrame(); frame != nullptr && frame->m_hWnd != nullptr)
      frame->OnUpdateFrameTitle(TRUE);
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The document's own handlers come first, then those of its template.
  if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocTemplate != nullptr && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- CDocTemplate ----

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass) {
  LoadTemplate();
}

CDocTemplate::~CDocTemplate() = default;

void CDocTemplate::LoadTemplate() {
  // A string already loaded is kept, so a repeated call costs nothing.
  if (m_strDocStrings.IsEmpty()) m_strDocStrings.LoadString(m_nIDResource);
}

BOOL CDocTemplate::GetDocString(CString& rString, enum DocStringIndex index) const {
  return AfxExtractSubString(rString, m_strDocStrings, static_cast<int>(index));
}

void CDocTemplate::AddDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = this; }

void CDocTemplate::RemoveDocument(CDocument* pDoc) {
  // A document that has since moved to another template keeps that one.
  if (pDoc->m_pDocTemplate == this) pDoc->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument() {
  if (m_pDocClass == nullptr) return nullptr;
  auto* doc = dynamic_cast<CDocument*>(m_pDocClass->CreateObject());
  if (doc == nullptr) return nullptr;
  // The call is virtual: a single-document template also records the document as its only one.
  AddDocument(doc);
  return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
  // The context lives on the stack. That is enough because the window and its view are created
  // inside LoadFrame.
  CCreateContext context;
  context.m_pCurrentFrame = pOther;
  context.m_pCurrentDoc = pDoc;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pNewDocTemplate = this;
  if (m_pFrameClass == nullptr) return nullptr;
  CObject* object = m_pFrameClass->CreateObject();
  auto* frame = dynamic_cast<CFrameWnd*>(object);
  if (frame == nullptr) {
    delete object;
    return nullptr;
  }
  // A frame that fails to load has deleted itself (PostNcDestroy).
  if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) return nullptr;
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
  pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

BOOL CDocTemplate::SaveAllModified() {
  // The first document that refuses stops the round, and the later ones are not asked.
  for (POSITION pos = GetFirstDocPosition(); pos != nullptr;)
    if (CDocument* doc = GetNextDoc(pos); doc != nullptr && !doc->SaveModified()) return FALSE;
  return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
  for (POSITION pos = GetFirstDocPosition(); pos != nullptr;) {
    CDocument* doc = GetNextDoc(pos);
    if (doc != nullptr) doc->OnCloseDocument();
    pos = GetFirstDocPosition();  // the list changed
  }
}

// ---- CSingleDocTemplate ----

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                       CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

CSingleDocTemplate::~CSingleDocTemplate() {
  // Without this the document's destructor would call RemoveDocument on a template that is gone.
  if (m_pOnlyDoc != nullptr) m_pOnlyDoc->m_pDocTemplate = nullptr;
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const { return m_pOnlyDoc ? position_of(0) : nullptr; }

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& rPos) const {
  // Only the position of index 0 is valid, and it is used up by one call.
  CDocument* doc = rPos == position_of(0) ? m_pOnlyDoc : nullptr;
  rPos = nullptr;
  return doc;
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc) {
  CDocTemplate::AddDocument(pDoc);
  m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc) {
  CDocTemplate::RemoveDocument(pDoc);
  if (m_pOnlyDoc == pDoc) m_pOnlyDoc = nullptr;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument) {
  CString title;
  if (!GetDocString(title, docName) || title.IsEmpty()) title = "Untitled";
  pDocument->SetTitle(title);
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible) {
  if (lpszPathName != nullptr && *lpszPathName != 0) {
    // Only new documents: a file is refused as OnOpenDocument refuses it.
    CDocument probe;
    // The probe lives on the stack and must never delete itself.
    probe.m_bAutoDelete = FALSE;
    probe.OnOpenDocument(lpszPathName);
    return nullptr;
  }
  CDocument* doc = m_pOnlyDoc;
  CFrameWnd* frame = nullptr;
  bool created = false;
  if (doc != nullptr) {
    // The one document is made new again in its frame.
    POSITION pos = doc->GetFirstViewPosition();
    if (CView* view = doc->GetNextView(pos)) frame = view->GetParentFrame();
  } else {
    doc = CreateNewDocument();
    if (doc == nullptr) return nullptr;
    BOOL auto_delete = doc->m_bAutoDelete;
    // A failing frame takes its view along, which empties the view list; with auto-delete on, the
    // document would be gone before the flag is restored.
    doc->m_bAutoDelete = FALSE;  // a failed frame must not delete it
    frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = auto_delete;
    if (frame == nullptr) {
      // The template lets go of the document before it is deleted, so the next call starts with
      // none.
      RemoveDocument(doc);
      delete doc;
      return nullptr;
    }
    created = true;
  }
  SetDefaultTitle(doc);
  if (!doc->OnNewDocument()) {
    // Only a frame made by this call is taken down; a reused document keeps its frame.
    if (created) frame->DestroyWindow();
    return nullptr;
  }
  CWinThread* thread = AfxGetThread();
  // The main window must be set before InitialUpdateFrame, which compares it with the frame to
  // decide whether to use the program's show state.
  if (created && thread != nullptr && thread->m_pMainWnd == nullptr) thread->m_pMainWnd = frame;
  if (frame != nullptr) InitialUpdateFrame(frame, doc, bMakeVisible);
  return doc;
}

// ---- CDocManager ----

CDocManager::~CDocManager() {
  // The manager owns its templates: they must come from new and be added only once.
  for (CDocTemplate* t : m_templates) delete t;
}

void CDocManager::AddDocTemplate(CDocTemplate* pTemplate) {
  if (pTemplate != nullptr) m_templates.push_back(pTemplate);
}

POSITION CDocManager::GetFirstDocTemplatePosition() const {
  // Positions work as in the view list: index plus one, null for an empty list.
  return m_templates.empty() ? nullptr : position_of(0);
}

CDocTemplate* CDocManager::GetNextDocTemplate(POSITION& pos) const {
  size_t i = index_of(pos);
  if (pos == nullptr || i >= m_templates.size()) {
    pos = nullptr;
    return nullptr;
  }
  pos = i + 1 < m_templates.size() ? position_of(i + 1) : nullptr;
  return m_templates[i];
}

int CDocManager::GetDocumentCount() const {
  int n = 0;
  // Walks the positions without using the documents; a single-document template adds 0 or 1.
  for (CDocTemplate* t : m_templates)
    for (POSITION pos = t->GetFirstDocPosition(); pos != nullptr; t->GetNextDoc(pos)) ++n;
  return n;
}

BOOL CDocManager::SaveAllModified() {
  // One refusal stops the whole round, so a caller can give up closing before anything has been
  // closed.
  for (CDocTemplate* t : m_templates)
    if (!t->SaveAllModified()) return FALSE;
  return TRUE;
}

void CDocManager::CloseAllDocuments(BOOL bEndSession) {
  for (CDocTemplate* t : m_templates) t->CloseAllDocuments(bEndSession);
}

void CDocManager::OnFileNew() {
  // New documents come from the template added first; without templates the command does nothing.
  if (!m_templates.empty()) m_templates.front()->OpenDocumentFile(nullptr);
}

CDocument* CDocManager::OpenDocumentFile(LPCSTR lpszFileName) {
  if (m_templates.empty()) return nullptr;
  return m_templates.front()->OpenDocumentFile(lpszFileName);
}
