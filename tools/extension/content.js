// Content script of the Zantrel-Sign extension. A page starts a run with
//   window.postMessage({zantrelSign: "start", inputParameters: {...}}, "*")
// The script places the host's dialog (a frame of the extension, see
// dialog.js) over the page and performs the HTTP requests the host asks for.
"use strict";

(() => {
  const RUN_PORT_NAME = "zantrel-sign-run";
  const PREFIX = "zantrel-sign-";

  let port = null;
  let frame = null;
  let dialogSize = { width: 0, height: 0 };

  // The dialog lives in a frame of the extension's origin (dialog.html): the
  // page's scripts cannot read that frame, so they never see what the user
  // types into it. The frame talks to the service worker itself; this script
  // only places it and sizes it.
  function showDialog() {
    if (frame && frame.isConnected) {
      return;
    }
    frame = document.createElement("iframe");
    frame.id = PREFIX + "dialogFrame";
    frame.src = chrome.runtime.getURL("dialog.html");
    const style = {
      position: "fixed",
      top: "10%",
      left: "50%",
      transform: "translateX(-50%)",
      zIndex: "2147483647",
      border: "0",
      margin: "0",
      padding: "0",
      width: "32em",
      height: "12em",
      maxWidth: "90vw",
      background: "transparent",
      boxShadow: "0 4px 16px rgba(0, 0, 0, 0.3)",
      colorScheme: "normal",
    };
    Object.assign(frame.style, style);
    (document.body || document.documentElement).appendChild(frame);
  }

  // The frame keeps its width and takes the dialog's height.
  function sizeDialog(width, height) {
    if (!frame || !(width > 0) || !(height > 0)) {
      return;
    }
    dialogSize = { width: width, height: height };
    frame.style.height = height + "px";
  }

  function removeDialog() {
    if (frame) {
      frame.remove();
      frame = null;
    }
    dialogSize = { width: 0, height: 0 };
  }

  function guiStatus() {
    return { width: dialogSize.width, height: dialogSize.height };
  }

  function sendEvent(message) {
    if (port) {
      port.postMessage({ type: "event", message: message });
    }
  }

  // One name or value of a form body: "+" is a space, %XX a byte; the bytes
  // are read as UTF-8, which the form writes back the same.
  function decodeFormText(text) {
    const bytes = [];
    for (let i = 0; i < text.length; ++i) {
      const c = text[i];
      if (c === "+") {
        bytes.push(0x20);
      } else if (c === "%" && /^[0-9a-fA-F]{2}$/.test(text.substr(i + 1, 2))) {
        bytes.push(parseInt(text.substr(i + 1, 2), 16));
        i += 2;
      } else {
        // The body was read byte by byte: each character is one byte.
        bytes.push(c.charCodeAt(0) & 0xff);
      }
    }
    return new TextDecoder("utf-8").decode(new Uint8Array(bytes));
  }

  // Only web addresses are followed: a "javascript:" or "data:" address
  // would run in the page instead of loading from the bank.
  function webAddress(url) {
    try {
      const parsed = new URL(url, location.href);
      return parsed.protocol === "https:" || parsed.protocol === "http:" ? parsed.href : null;
    } catch (e) {
      return null;
    }
  }

  // Fields are [name, value] pairs; files are {name, fileName, type, bytes}
  // and make the form a multipart one.
  function submitForm(target, url, method, fields, files = []) {
    const form = document.createElement("form");
    form.method = method;
    form.action = url;
    form.target = target || "_self";
    form.acceptCharset = "UTF-8";
    form.style.display = "none";
    if (files.length > 0) {
      form.enctype = "multipart/form-data";
    }
    for (const [name, value] of fields) {
      const input = document.createElement("input");
      input.type = "hidden";
      input.name = name;
      input.value = value;
      form.appendChild(input);
    }
    for (const file of files) {
      const input = document.createElement("input");
      input.type = "file";
      input.name = file.name;
      const transfer = new DataTransfer();
      transfer.items.add(new File([file.bytes], file.fileName, { type: file.type }));
      input.files = transfer.files;
      form.appendChild(input);
    }
    (document.body || document.documentElement).appendChild(form);
    form.submit();
    form.remove();
  }

  function urlEncodedFields(body) {
    return body
      .split("&")
      .filter((pair) => pair.length > 0)
      .map((pair) => {
        const equals = pair.indexOf("=");
        const name = equals < 0 ? pair : pair.slice(0, equals);
        const value = equals < 0 ? "" : pair.slice(equals + 1);
        return [decodeFormText(name), decodeFormText(value)];
      });
  }

  // The quoted parameter of a Content-Disposition header; null when absent.
  function dispositionParameter(headers, key) {
    const match = new RegExp("(?:^|;)\\s*" + key + '="([^"]*)"', "i").exec(headers);
    return match ? match[1] : null;
  }

  // The host's multipart body (one character per byte): each field part
  // holds its value url-encoded, the file part its bytes. Null when the body
  // is not of that form.
  function multipartContent(body, contentType) {
    const boundary = /boundary=([^;]+)/i.exec(contentType || "");
    if (!boundary) {
      return null;
    }
    const delimiter = "--" + boundary[1].trim();
    const fields = [];
    const files = [];
    let position = body.indexOf(delimiter);
    while (position >= 0) {
      position += delimiter.length;
      if (body.startsWith("--", position)) {
        return { fields: fields, files: files };
      }
      position += 2; // CR LF
      const headersEnd = body.indexOf("\r\n\r\n", position);
      const next = headersEnd < 0 ? -1 : body.indexOf("\r\n" + delimiter, headersEnd);
      if (next < 0) {
        return null;
      }
      const headers = body.slice(position, headersEnd);
      const content = body.slice(headersEnd + 4, next);
      const name = dispositionParameter(headers, "name");
      const fileName = dispositionParameter(headers, "filename");
      if (name === null) {
        return null;
      }
      if (fileName === null) {
        fields.push([name, decodeFormText(content)]);
      } else {
        const type = /^content-type:\s*(.*)$/im.exec(headers);
        const bytes = new Uint8Array(content.length);
        for (let i = 0; i < content.length; ++i) {
          bytes[i] = content.charCodeAt(i) & 0xff;
        }
        files.push({
          name: name,
          fileName: fileName,
          type: type ? type[1].trim() : "application/octet-stream",
          bytes: bytes,
        });
      }
      position = next + 2;
    }
    return null;
  }

  function httpPost(data) {
    const url = webAddress(data.url);
    if (!url) {
      console.error("Zantrel-Sign: not a web address: " + data.url);
      return;
    }
    // One character per byte of the body.
    const body = atob(data.data || "");
    const type = (data.contentType || "").split(";")[0].trim().toLowerCase();
    if (type === "application/x-www-form-urlencoded") {
      submitForm(data.target, url, "post", urlEncodedFields(body));
      return;
    }
    if (type === "multipart/form-data") {
      const content = multipartContent(body, data.contentType);
      if (content) {
        submitForm(data.target, url, "post", content.fields, content.files);
        return;
      }
    }
    console.error("Zantrel-Sign: unsupported content type " + data.contentType);
  }

  function httpGet(data) {
    const url = webAddress(data.url);
    if (!url) {
      console.error("Zantrel-Sign: not a web address: " + data.url);
      return;
    }
    const link = document.createElement("a");
    link.href = url;
    link.target = data.target || "_self";
    link.style.display = "none";
    (document.body || document.documentElement).appendChild(link);
    link.click();
    link.remove();
  }

  function headerOf(line) {
    const colon = (line || "").indexOf(":");
    if (colon <= 0) {
      return null;
    }
    return [line.slice(0, colon).trim(), line.slice(colon + 1).trim()];
  }

  // The longest delay a timer holds: a longer one fires at once.
  const LONGEST_TIMER_MILLISECONDS = 2147483647;

  // Runs `expired` once that many seconds have passed (at once for 0 or
  // anything that is no number of seconds), however many they are: a
  // deadline beyond the longest timer is waited for in several timers.
  function startDeadline(timeoutSeconds, expired) {
    const seconds = Number(timeoutSeconds);
    const milliseconds = Number.isFinite(seconds) && seconds > 0 ? seconds * 1000 : 0;
    const due = performance.now() + milliseconds;
    let timer = null;
    const wait = () => {
      const left = due - performance.now();
      if (left <= 0) {
        timer = null;
        expired();
        return;
      }
      timer = setTimeout(wait, Math.min(left, LONGEST_TIMER_MILLISECONDS));
    };
    timer = setTimeout(wait, Math.min(milliseconds, LONGEST_TIMER_MILLISECONDS));
    return {
      stop() {
        if (timer !== null) {
          clearTimeout(timer);
          timer = null;
        }
      },
    };
  }

  async function httpPostXml(data) {
    const headers = { "Content-Type": "text/xml; charset=UTF-8" };
    const extra = headerOf(data.additionalHeaderLine);
    if (extra) {
      headers[extra[0]] = extra[1];
    }
    let answer;
    // The host keeps the same deadline; the request is given up here too, so
    // that a silent server holds no connection open.
    const controller = new AbortController();
    let timedOut = false;
    const deadline = startDeadline(data.timeoutSeconds, () => {
      timedOut = true;
      controller.abort();
    });
    try {
      const url = webAddress(data.url);
      if (!url) {
        throw new Error("not a web address");
      }
      const response = await fetch(url, {
        method: "POST",
        headers: headers,
        body: data.data,
        credentials: "include",
        signal: controller.signal,
      });
      answer = {
        status: response.status,
        data: await response.text(),
        textStatus: response.ok ? "success" : "error",
        errorThrown: response.statusText,
      };
    } catch (e) {
      answer = { status: 0, data: "", textStatus: "error", errorThrown: String(e.message || e) };
      if (timedOut) {
        answer.textStatus = "timeout";
        answer.timedOut = true;
      }
    } finally {
      deadline.stop();
    }
    sendEvent({ eventName: "receiveHttpPostXmlResponse", eventData: answer, guiStatus: guiStatus() });
  }

  function endRun() {
    if (port) {
      port.postMessage({ type: "end" });
      port.disconnect();
      port = null;
    }
  }

  function handleHostEvent(message) {
    const data = message.eventData;
    switch (message.eventName) {
      case "sendHttpPostRequest":
        // The result goes to the page: the run is over.
        endRun();
        httpPost(data);
        break;
      case "sendHttpGetRequest":
        endRun();
        httpGet(data);
        break;
      case "sendHttpPostXmlRequest":
        httpPostXml(data);
        break;
      default:
        break;
    }
  }

  function start(inputParameters) {
    // Parameter names are read without regard to case; the host takes them
    // in lower case. Every value travels as text.
    const parameters = {};
    for (const [name, value] of Object.entries(inputParameters)) {
      if (value !== null && value !== undefined) {
        parameters[name.toLowerCase()] = String(value);
      }
    }
    removeDialog();
    port = chrome.runtime.connect({ name: RUN_PORT_NAME });
    port.onMessage.addListener((request) => {
      if (request.type === "event") {
        handleHostEvent(request.message);
      } else if (request.type === "showDialog") {
        showDialog();
      } else if (request.type === "dialogSize") {
        sizeDialog(request.width, request.height);
      } else if (request.type === "hostDisconnected" && request.error) {
        console.error("Zantrel-Sign: " + request.error);
      }
    });
    port.onDisconnect.addListener(() => {
      port = null;
    });
    port.postMessage({ type: "start", inputParameters: parameters });
  }

  window.addEventListener("message", (event) => {
    const request = event.data;
    if (event.source !== window || !request || request.zantrelSign !== "start") {
      return;
    }
    if (port || typeof request.inputParameters !== "object" || request.inputParameters === null) {
      return;
    }
    start(request.inputParameters);
  });
})();
