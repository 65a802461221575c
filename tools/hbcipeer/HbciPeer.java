// A test peer over HBCI4Java's crypto primitives (its MDC-2 digest and its
// retail MAC) and the JDK's Triple-DES. It recomputes what the DES-based key
// files and cards protect on its own, so the suites can check our bytes
// against an implementation that shares no code with ours.
//
//   HbciPeer mdc2 HEX                      MDC-2 digest
//   HbciPeer retailmac KEY16 HEX           ISO 9797-1 MAC algorithm 3, zero-padded
//   HbciPeer tdes-encrypt KEY16 HEX        two-key Triple-DES-CBC, zero IV, no padding
//   HbciPeer tdes-decrypt KEY16 HEX
//   HbciPeer rdh1-check FILE PASSWORDHEX USERIDHEX CONSTANTHEX
//                                          derives both file keys and checks the
//                                          file MAC, every ring MAC, every
//                                          key-pair checksum and private key
//   HbciPeer iso9796p1-sign P Q DP DQ QINV HEX
//                                          HBCI4Java's "ISO9796p1" signature with
//                                          RIPEMD-160 under the CRT key
//   HbciPeer iso9796p1-verify N E HEX SIGNATURE
//                                          "true" or "false"; exit code 0 for true
//   HbciPeer flicker VERSION START DE1 DE2 [DE3]
//                                          the chipTAN challenge that HBCI4Java's
//                                          FlickerCode renders (VERSION 1.3 or 1.4)
//   HbciPeer chiptan-tan READER CHALLENGEHEX
//                                          the TAN that HBCI4Java's ChipTanCardService
//                                          gets from the PC/SC reader (pcsc-lite)
//   HbciPeer ddv1 READER PIN OP...         HBCI4Java's DDVCardService1 on the DES
//                                          type-1 card in the PC/SC reader, the PIN
//                                          verified first (none: "-"); each OP one
//                                          line: cid, bank:N, sigid, sign:HASHHEX,
//                                          enckeys:KEY, decrypt:KEY:HEX and
//                                          writebank:N:NAME:BLZ:TYPE:ADDR:ADDR2:
//                                          COUNTRY:USER (N from 0)
//   HbciPeer rsa-card READER INDEX        what HBCI4Java's RSACardService reads of
//                                          a BDB card: "cid=", the bank entry's
//                                          fields, "sigId=" and one "key ..." line
//                                          per key of the entry (bank entry INDEX,
//                                          from 0)
//
// Results go to standard output as upper-case hex or as "name=value" lines;
// the exit code is 0 when every check holds.

import java.io.ByteArrayOutputStream;
import java.math.BigInteger;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.security.MessageDigest;
import java.security.KeyFactory;
import java.security.Security;
import java.security.Signature;
import java.security.spec.RSAPublicKeySpec;
import java.util.Arrays;
import java.util.Properties;
import javax.crypto.Cipher;
import javax.crypto.spec.IvParameterSpec;
import javax.crypto.spec.SecretKeySpec;
import org.kapott.cryptalgs.CryptAlgs4JavaProvider;
import org.kapott.cryptalgs.RSAPrivateCrtKey2;
import org.kapott.cryptalgs.RetailMAC;
import org.kapott.cryptalgs.SignatureParamSpec;
import org.kapott.hbci.callback.HBCICallbackConsole;
import org.kapott.hbci.manager.FlickerCode;
import org.kapott.hbci.manager.HBCIUtils;
import org.kapott.hbci.smartcardio.ChipTanCardService;
import org.kapott.hbci.smartcardio.DDVBankData;
import org.kapott.hbci.smartcardio.DDVCardService1;
import org.kapott.hbci.smartcardio.RSABankData;
import org.kapott.hbci.smartcardio.RSACardService;
import org.kapott.hbci.smartcardio.RSAKeyData;
import org.kapott.hbci.smartcardio.SmartCardService;

public final class HbciPeer {
    private static boolean allOk = true;

    public static void main(String[] args) throws Exception {
        Security.addProvider(new CryptAlgs4JavaProvider());
        switch (args[0]) {
        case "mdc2":
            System.out.println(hex(mdc2(unhex(args[1]))));
            break;
        case "retailmac":
            System.out.println(hex(retailMac(unhex(args[1]), unhex(args[2]))));
            break;
        case "tdes-encrypt":
            System.out.println(hex(tdes(Cipher.ENCRYPT_MODE, unhex(args[1]), unhex(args[2]))));
            break;
        case "tdes-decrypt":
            System.out.println(hex(tdes(Cipher.DECRYPT_MODE, unhex(args[1]), unhex(args[2]))));
            break;
        case "rdh1-check":
            checkRdh1File(Files.readAllBytes(Paths.get(args[1])), unhex(args[2]),
                          unhex(args[3]), unhex(args[4]));
            break;
        case "iso9796p1-sign":
            System.out.println(hex(iso9796p1Sign(
                new RSAPrivateCrtKey2(number(args[1]), number(args[2]), number(args[3]),
                                      number(args[4]), number(args[5])),
                unhex(args[6]))));
            break;
        case "iso9796p1-verify": {
            boolean ok = iso9796p1Verify(number(args[1]), number(args[2]), unhex(args[3]),
                                         unhex(args[4]));
            System.out.println(ok);
            allOk = ok;
            break;
        }
        case "flicker":
            System.out.println(flicker(args));
            break;
        case "ddv1":
            try {
                ddvCard1(args);
            } catch (Exception e) {
                e.printStackTrace(System.out);
                allOk = false;
            }
            break;
        case "chiptan-tan":
            try {
                System.out.println(chipTanTan(args[1], args[2]));
            } catch (Exception e) {
                // The suites capture standard output only.
                e.printStackTrace(System.out);
                allOk = false;
            }
            break;
        case "rsa-card":
            try {
                rsaCard(args[1], Integer.parseInt(args[2]));
            } catch (Exception e) {
                e.printStackTrace(System.out);
                allOk = false;
            }
            break;
        default:
            throw new IllegalArgumentException("unknown command " + args[0]);
        }
        System.exit(allOk ? 0 : 1);
    }

    static BigInteger number(String hexText) {
        return new BigInteger(1, unhex(hexText));
    }

    static Signature iso9796p1() throws Exception {
        Signature signature = Signature.getInstance("ISO9796p1", "CryptAlgs4Java");
        signature.setParameter(new SignatureParamSpec("RIPEMD160", "CryptAlgs4Java"));
        return signature;
    }

    static byte[] iso9796p1Sign(RSAPrivateCrtKey2 key, byte[] data) throws Exception {
        Signature signature = iso9796p1();
        signature.initSign(key);
        signature.update(data);
        return signature.sign();
    }

    static boolean iso9796p1Verify(BigInteger modulus, BigInteger exponent, byte[] data,
                                   byte[] value) throws Exception {
        Signature signature = iso9796p1();
        signature.initVerify(
            KeyFactory.getInstance("RSA").generatePublic(new RSAPublicKeySpec(modulus, exponent)));
        signature.update(data);
        return signature.verify(value);
    }

    static String flicker(String[] args) {
        FlickerCode code = new FlickerCode();
        boolean hhd14 = args[1].equals("1.4");
        code.version = hhd14 ? FlickerCode.HHDVersion.HHD14 : FlickerCode.HHDVersion.HHD13;
        code.startCode.data = args[2];
        if (hhd14) {
            code.startCode.controlBytes.add(1);
        }
        code.de1.data = args[3];
        code.de2.data = args[4];
        code.de3.data = args.length > 5 && !args[5].isEmpty() ? args[5] : null;
        return code.render();
    }

    static String chipTanTan(String reader, String challenge) {
        System.setProperty("sun.security.smartcardio.library", "libpcsclite.so.1");
        // The card services log through HBCIUtils, which needs its settings;
        // level 0 keeps the log off standard output.
        Properties settings = new Properties();
        settings.setProperty("log.loglevel.default", "0");
        HBCIUtils.init(settings, new HBCICallbackConsole());
        ChipTanCardService service = SmartCardService.createInstance(ChipTanCardService.class, reader);
        try {
            return service.getTan(challenge);
        } finally {
            service.close();
        }
    }

    static void ddvCard1(String[] args) throws Exception {
        System.setProperty("sun.security.smartcardio.library", "libpcsclite.so.1");
        Properties settings = new Properties();
        settings.setProperty("log.loglevel.default", "0");
        HBCIUtils.init(settings, new HBCICallbackConsole());
        DDVCardService1 service = SmartCardService.createInstance(DDVCardService1.class, args[1]);
        try {
            if (!args[2].equals("-")) {
                service.verifySoftPIN(1, args[2].getBytes("ISO-8859-1"));
            }
            for (int i = 3; i < args.length; ++i) {
                String[] op = args[i].split(":", -1);
                switch (op[0]) {
                case "cid":
                    System.out.println("cid=" + hex(service.getCID().getBytes("ISO-8859-1")));
                    break;
                case "bank": {
                    DDVBankData bank = service.readBankData(Integer.parseInt(op[1]));
                    System.out.println("bank " + op[1] + "=" + bank.shortname + "|" + bank.blz + "|"
                                       + bank.commType + "|" + bank.commaddr + "|" + bank.commaddr2
                                       + "|" + bank.country + "|" + bank.userid);
                    break;
                }
                case "writebank": {
                    DDVBankData bank = new DDVBankData();
                    bank.recordnum = Integer.parseInt(op[1]) + 1;
                    bank.shortname = op[2];
                    bank.blz = op[3];
                    bank.commType = Integer.parseInt(op[4]);
                    bank.commaddr = op[5];
                    bank.commaddr2 = op[6];
                    bank.country = op[7];
                    bank.userid = op[8];
                    service.writeBankData(Integer.parseInt(op[1]), bank);
                    System.out.println("writebank " + op[1] + "=ok");
                    break;
                }
                case "sigid":
                    System.out.println("sigid=" + service.readSigId());
                    break;
                case "sign":
                    System.out.println("sign=" + hex(service.sign(unhex(op[1]))));
                    break;
                case "enckeys": {
                    byte[][] keys = service.getEncryptionKeys(Integer.parseInt(op[1]));
                    System.out.println("plain=" + hex(keys[0]));
                    System.out.println("encrypted=" + hex(keys[1]));
                    break;
                }
                case "decrypt":
                    System.out.println("decrypt="
                                       + hex(service.decrypt(Integer.parseInt(op[1]), unhex(op[2]))));
                    break;
                default:
                    throw new IllegalArgumentException("unknown ddv1 operation " + op[0]);
                }
            }
        } finally {
            service.close();
        }
    }

    static void rsaCard(String reader, int index) {
        System.setProperty("sun.security.smartcardio.library", "libpcsclite.so.1");
        Properties settings = new Properties();
        settings.setProperty("log.loglevel.default", "0");
        HBCIUtils.init(settings, new HBCICallbackConsole());
        RSACardService service = SmartCardService.createInstance(RSACardService.class, reader);
        try {
            System.out.println("cid=" + service.getCID());
            RSABankData bank = service.readBankData(index);
            System.out.println("country=" + bank.getCountry());
            System.out.println("bankCode=" + bank.getBankCode());
            System.out.println("userId=" + bank.getUserId());
            System.out.println("comService=" + bank.getComService());
            System.out.println("comAddress=" + bank.getComAddress());
            System.out.println("comSuffix=" + bank.getComSuffix());
            System.out.println("bankId=" + bank.getBankId());
            System.out.println("systemId=" + bank.getSystemId());
            System.out.println("customerId=" + bank.getCustomerId());
            System.out.println("sigId=" + service.readSigId(index));
            for (RSAKeyData key : service.readKeyData(index)) {
                java.security.interfaces.RSAPublicKey pub =
                    (java.security.interfaces.RSAPublicKey) key.getPublicKey();
                System.out.println("key " + key.getType() + " status=" + key.getStatus()
                                   + " num=" + key.getKeyNum() + " version=" + key.getKeyVersion()
                                   + " modulus=" + (pub == null ? "none" : hex(unsigned(pub.getModulus()))));
            }
        } finally {
            service.close();
        }
    }

    static byte[] unsigned(BigInteger value) {
        byte[] bytes = value.toByteArray();
        return bytes.length > 1 && bytes[0] == 0 ? Arrays.copyOfRange(bytes, 1, bytes.length) : bytes;
    }

    static byte[] mdc2(byte[] data) throws Exception {
        return MessageDigest.getInstance("MDC2", "CryptAlgs4Java").digest(data);
    }

    static byte[] desedeKey(byte[] key16) {
        byte[] key = new byte[24];
        System.arraycopy(key16, 0, key, 0, 16);
        System.arraycopy(key16, 0, key, 16, 8);
        return key;
    }

    static byte[] retailMac(byte[] key16, byte[] data) throws Exception {
        RetailMAC mac = new RetailMAC(new SecretKeySpec(desedeKey(key16), "DESede"),
                                      new IvParameterSpec(new byte[8]));
        // The MAC's own padding is not the zero padding of the key files.
        byte[] padded = Arrays.copyOf(data, (data.length + 7) / 8 * 8);
        return mac.doFinal(padded);
    }

    static byte[] tdes(int mode, byte[] key16, byte[] data) throws Exception {
        Cipher cipher = Cipher.getInstance("DESede/CBC/NoPadding");
        cipher.init(mode, new SecretKeySpec(desedeKey(key16), "DESede"),
                    new IvParameterSpec(new byte[8]));
        return cipher.doFinal(data);
    }

    static byte[] ffPadding(byte[] data) {
        int p = data.length > 7 ? 8 - data.length % 8 : 16 - data.length;
        byte[] padded = Arrays.copyOf(data, data.length + p);
        Arrays.fill(padded, data.length, padded.length, (byte) 0xFF);
        padded[padded.length - 1] = (byte) p;
        return padded;
    }

    static byte[] concat(byte[] a, byte[] b) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        out.writeBytes(a);
        out.writeBytes(b);
        return out.toByteArray();
    }

    static byte[] keyName(byte[] userId) {
        int length = Math.min(8, userId.length);
        byte[] name = new byte[length];
        for (int i = 0; i < length; ++i) {
            int c = userId[i] & 0xFF;
            if (c >= 'a' && c <= 'z') {
                name[i] = (byte) (c - 'a' + 'A');
            } else if (c >= 'A' && c <= 'Z') {
                name[i] = (byte) c;
            } else {
                name[i] = 'V';
            }
        }
        return name;
    }

    static int u16(byte[] data, int offset) {
        return (data[offset] & 0xFF) << 8 | (data[offset + 1] & 0xFF);
    }

    static void report(String name, boolean ok) {
        System.out.println(name + "=" + (ok ? "ok" : "bad"));
        allOk &= ok;
    }

    static void checkRdh1File(byte[] file, byte[] password, byte[] userId, byte[] constant)
        throws Exception {
        byte[] name = keyName(userId);
        byte[] passwordKey = mdc2(ffPadding(concat(password, name)));
        byte[] macKey = tdes(Cipher.ENCRYPT_MODE, passwordKey, mdc2(ffPadding(constant)));
        System.out.println("keyName=" + new String(name, "ISO-8859-1"));
        System.out.println("passwordKey=" + hex(passwordKey));
        System.out.println("macKey=" + hex(macKey));

        if ((file[0] & 0xFF) != 0xF1) {
            report("envelope", false);
            return;
        }
        int envelopeLength = 3 + u16(file, 1);
        byte[] envelope = Arrays.copyOf(file, envelopeLength);
        byte[] fileMac = retailMac(macKey, Arrays.copyOf(envelope, envelopeLength - 8));
        report("fileMac", Arrays.equals(fileMac,
                                        Arrays.copyOfRange(envelope, envelopeLength - 8,
                                                           envelopeLength)));
        int ring = 0;
        int connection = 0;
        int bankKey = 0;
        for (int p = 3; p + 3 <= envelopeLength;) {
            int tag = envelope[p] & 0xFF;
            int length = u16(envelope, p + 1);
            byte[] value = Arrays.copyOfRange(envelope, p + 3, p + 3 + length);
            if (tag == 0xF3) {
                checkRing(++ring, value, passwordKey, macKey);
            } else if (tag == 0xF4) {
                String entry = "connection " + ++connection;
                System.out.println(entry + " ring=" + u16(value, 91));
                System.out.println(entry + " bankCode="
                                   + new String(value, 3, 8, "ISO-8859-1").trim());
            } else if (tag == 0xF5) {
                String entry = "bankKey " + ++bankKey;
                System.out.println(entry + " kind=" + value[13]);
                System.out.println(entry + " version=" + value[11]);
                System.out.println(entry + " number=" + value[12]);
            }
            p += 3 + length;
        }
    }

    static void checkRing(int index, byte[] ring, byte[] passwordKey, byte[] macKey)
        throws Exception {
        String prefix = "ring " + index;
        int length = ring.length;
        byte[] mac = retailMac(macKey, Arrays.copyOfRange(ring, 5, length - 8));
        report(prefix + " mac", Arrays.equals(mac, Arrays.copyOfRange(ring, length - 8, length)));
        System.out.println(prefix + " number=" + new String(ring, 21, 12, "ISO-8859-1").trim());
        System.out.println(prefix + " counter=" + u16(ring, 0));
        System.out.println(prefix + " keyName=" + new String(ring, 13, 8, "ISO-8859-1"));
        int count = u16(ring, 33);
        int offset = 53;
        for (int key = 0; key < count; ++key) {
            int entryLength = u16(ring, offset);
            int k = offset + 15;
            String keyPrefix = prefix + " key " + key;
            System.out.println(keyPrefix + " usage=" + hex(Arrays.copyOfRange(ring, k + 6, k + 8)));
            System.out.println(keyPrefix + " kind=" + ring[offset + 14]);
            int n = u16(ring, k + 264);
            byte[] covered = Arrays.copyOfRange(ring, k, k + 272 + n);
            byte[] checksum = tdes(Cipher.DECRYPT_MODE, passwordKey,
                                   Arrays.copyOfRange(ring, k + 272 + n, k + 288 + n));
            report(keyPrefix + " checksum", Arrays.equals(checksum, mdc2(ffPadding(covered))));
            BigInteger modulus = new BigInteger(1, Arrays.copyOfRange(ring, k + 136, k + 264));
            byte[] record = Arrays.copyOfRange(ring, k + 272, k + 272 + n);
            report(keyPrefix + " privateKey", checkPrivateKey(record, passwordKey, modulus));
            offset += entryLength;
        }
    }

    // Decrypts the record and checks that its parts make an RSA key of the
    // modulus with public exponent 65537 and the two CRT factors.
    static boolean checkPrivateKey(byte[] record, byte[] passwordKey, BigInteger modulus)
        throws Exception {
        byte[] padded = tdes(Cipher.DECRYPT_MODE, passwordKey, record);
        int p = padded[padded.length - 1] & 0xFF;
        if (p < 1 || p > 16 || p > padded.length) {
            return false;
        }
        for (int i = padded.length - p; i < padded.length - 1; ++i) {
            if ((padded[i] & 0xFF) != 0xFF) {
                return false;
            }
        }
        byte[] plain = Arrays.copyOf(padded, padded.length - p);
        if (plain[10] != 1 || plain[11] != 3 || u16(plain, 12) != 40
            || u16(plain, 8) != plain.length) {
            return false;
        }
        BigInteger[] parts = new BigInteger[7];
        for (int i = 0; i < 7; ++i) {
            int offset = u16(plain, 12 + 4 * i);
            int bytes = (u16(plain, 14 + 4 * i) + 7) / 8;
            parts[i] = new BigInteger(1, Arrays.copyOfRange(plain, offset, offset + bytes));
        }
        BigInteger n = parts[0], primeP = parts[1], primeQ = parts[2];
        BigInteger e = BigInteger.valueOf(65537);
        BigInteger one = BigInteger.ONE;
        return n.equals(modulus) && primeP.multiply(primeQ).equals(n)
            && parts[3].multiply(e).mod(primeP.subtract(one)).equals(one)
            && parts[4].multiply(e).mod(primeQ.subtract(one)).equals(one)
            && parts[5].mod(primeP).equals(one) && parts[5].mod(primeQ).signum() == 0
            && parts[6].mod(primeP).signum() == 0 && parts[6].mod(primeQ).equals(one);
    }

    static byte[] unhex(String text) {
        byte[] bytes = new byte[text.length() / 2];
        for (int i = 0; i < bytes.length; ++i) {
            bytes[i] = (byte) Integer.parseInt(text.substring(2 * i, 2 * i + 2), 16);
        }
        return bytes;
    }

    static String hex(byte[] bytes) {
        StringBuilder text = new StringBuilder();
        for (byte b : bytes) {
            text.append(String.format("%02X", b & 0xFF));
        }
        return text.toString();
    }
}
