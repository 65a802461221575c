#pragma once

#include "RdhDisk/AbstractRdhDisk.h"

#include <utility>
#include <vector>

namespace SecurityApi {

// The record lists of an RDH key-file medium: its bank accesses and bank
// keys, which the companions change through changeAndWrite. `Connections`
// and `BankKeys` are the variant's lists of `Connection` and `BankKey`
// records.
template <class Connection, class BankKey, class Connections, class BankKeys>
class RdhDiskMedium : public AbstractRdhDisk {
public:
    using ConnectionType = Connection;
    using BankKeyType = BankKey;

    virtual Connections& getBankConnections() { return connections_; }
    virtual BankKeys& getBankKeys() { return bankKeys_; }

    // Has `change` (called with the two lists) alter copies of the lists and
    // writes the file from them; the medium keeps the copies only once the
    // file holds them. A change that throws, or a file that cannot be
    // written, leaves the medium as it was, so a later write cannot save
    // what was refused.
    template <class Change> void changeAndWrite(Change&& change)
    {
        Connections connections = connections_;
        BankKeys bankKeys = bankKeys_;
        change(connections, bankKeys);
        connections_.swap(connections);
        bankKeys_.swap(bankKeys);
        try {
            writeFile();
        } catch (...) {
            connections_.swap(connections);
            bankKeys_.swap(bankKeys);
            throw;
        }
    }

protected:
    using AbstractRdhDisk::AbstractRdhDisk;

    void decodeBankConnections(const std::vector<RdhTlvCodec::Element>& elements,
                               const ByteArray& cipherKey) override
    {
        for (const RdhTlvCodec::Element& element : elements) {
            Connection connection;
            connection.parse(element, cipherKey);
            connections_.append(std::move(connection));
        }
    }

    void decodeBankKeys(const std::vector<RdhTlvCodec::Element>& elements) override
    {
        for (const RdhTlvCodec::Element& element : elements) {
            BankKey key;
            key.parse(element);
            bankKeys_.append(std::move(key));
        }
    }

    std::vector<ByteArray> encodeBankConnections(const ByteArray& cipherKey) const override
    {
        std::vector<ByteArray> values;
        for (const Connection& connection : connections_) {
            values.push_back(connection.encode(cipherKey));
        }
        return values;
    }

    std::vector<ByteArray> encodeBankKeys() const override
    {
        std::vector<ByteArray> values;
        for (const BankKey& key : bankKeys_) {
            values.push_back(key.encode());
        }
        return values;
    }

private:
    Connections connections_;
    BankKeys bankKeys_;
};

} // namespace SecurityApi
