#pragma once

#include <QString>

#include <stdexcept>

// An error that ends the command that ran into it. The window reports it in one
// central place and lets the user go on or end the program.
class TCommandError : public std::runtime_error
{
public:
    explicit TCommandError(const QString &message)
        : std::runtime_error(message.toStdString()), FMessage(message)
    {
    }

    QString message() const { return FMessage; }

private:
    QString FMessage;
};
