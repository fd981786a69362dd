#pragma once

#include "StockDocument.h"
#include "Unit1.h"

// Holds the stock document, so that it is made before the window and outlives it.
struct StockDocumentHolder {
    StockDocument m_heldDocument;
};

// The window with a stock document of its own, as the program's main() makes them.
class FormUnderTest : private StockDocumentHolder, public TForm1 {
  public:
    FormUnderTest() : TForm1(m_heldDocument) {}
    StockDocument& document() { return m_heldDocument; }
};
