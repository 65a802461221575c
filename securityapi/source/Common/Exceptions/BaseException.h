#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace SecurityApi {

// Root of every exception of the system. The family is flat: handlers catch
// BaseException and tell the classes apart by getName(), compared with the
// classes' Name constants.
class BaseException : public std::exception {
public:
    static constexpr std::string_view Name = "BaseException";

    BaseException(std::string message, int32_t line, std::string sourceFile);
    ~BaseException() override;

    BaseException(const BaseException&) = default;
    BaseException& operator=(const BaseException&) = default;

    std::string getName() const { return name_; }
    std::string getMessage() const { return message_; }
    std::string getSourceFile() const { return sourceFile_; }
    std::string getDetail() const { return detail_; }
    int32_t getCode() const noexcept { return code_; }
    int32_t getLine() const noexcept { return line_; }

    // True when this exception is of the class with the given name constant.
    bool is(std::string_view className) const noexcept { return name_ == className; }

    const char* what() const noexcept override { return message_.c_str(); }

protected:
    void setName(std::string_view name) { name_ = name; }
    void setCode(int32_t code) noexcept { code_ = code; }

private:
    std::string name_;
    int32_t code_ = 0;
    int32_t line_;
    std::string message_;
    std::string sourceFile_;
    std::string detail_;
};

} // namespace SecurityApi
