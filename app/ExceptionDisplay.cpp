/*
 * Passes the exception's what() text on unchanged, in the box's request structure.
 */
#include "ExceptionDisplay.h"

#include "platform/MessageBox.h"

void ShowException(const std::exception& error)
{
    ShowMessageBox({error.what(), "Sonopix", MessageBoxButtons::Ok, MessageBoxIcon::Error,
                    MessageBoxOwner::Application});
}
