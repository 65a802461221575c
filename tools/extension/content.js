// Content script of the Zantrel-Sign extension. A page starts a run with
//   window.postMessage({zantrelSign: "start", inputParameters: {...}}, "*")
// The script renders the host's dialog into the page, reports the user's
// clicks and performs the HTTP requests the host asks for.
"use strict";

(() => {
  const RUN_PORT_NAME = "zantrel-sign-run";
  const PREFIX = "zantrel-sign-";
  const BUTTONS = ["button1", "button2", "button3"];

  let port = null;
  let dialog = null;
  let animationTimer = null;

  function element(tag, name) {
    const node = document.createElement(tag);
    node.id = PREFIX + name;
    return node;
  }

  function buildDialog() {
    const root = element("div", "dialog");
    root.setAttribute("role", "dialog");
    const message = element("div", "message");
    const status = element("div", "statusMessage");
    const editLabel = element("label", "editBoxLabel");
    const editBox = element("input", "editBox");
    editBox.autocomplete = "off";
    editBox.spellcheck = false;
    editLabel.htmlFor = editBox.id;
    const comboBox = element("select", "comboBox");
    const buttonRow = element("div", "buttons");
    const buttons = {};
    for (const name of BUTTONS) {
      const button = element("button", name);
      button.type = "button";
      button.addEventListener("click", () => click(name));
      buttons[name] = button;
      buttonRow.appendChild(button);
    }
    editBox.addEventListener("keydown", (event) => {
      if (event.key === "Enter") {
        const preferred = BUTTONS.find((name) => buttons[name].dataset.default === "true");
        if (preferred && !buttons[preferred].disabled && !buttons[preferred].hidden) {
          event.preventDefault();
          click(preferred);
        }
      }
    });
    root.append(message, editLabel, editBox, comboBox, status, buttonRow);
    (document.body || document.documentElement).appendChild(root);
    return { root, message, status, editLabel, editBox, comboBox, buttons };
  }

  function ensureDialog() {
    if (!dialog) {
      dialog = buildDialog();
    }
    return dialog;
  }

  function removeDialog() {
    stopAnimation();
    if (dialog) {
      dialog.editBox.value = "";
      dialog.root.remove();
      dialog = null;
    }
  }

  function stopAnimation() {
    if (animationTimer !== null) {
      clearInterval(animationTimer);
      animationTimer = null;
    }
  }

  function setStatus(properties) {
    const d = ensureDialog();
    if ("text" in properties) {
      stopAnimation();
      d.status.textContent = properties.text;
    }
    const animation = properties.animation;
    if (animation && typeof animation.character === "string" && animation.interval > 0) {
      const base = d.status.textContent;
      let count = 0;
      animationTimer = setInterval(() => {
        count = (count % 5) + 1;
        d.status.textContent = base + " " + animation.character.repeat(count);
      }, animation.interval);
    }
  }

  function setMessage(properties) {
    const d = ensureDialog();
    if ("text" in properties) {
      d.message.textContent = properties.text;
    }
    if ("fontFamily" in properties) {
      d.message.style.fontFamily = properties.fontFamily;
    }
    if ("error" in properties) {
      d.message.classList.toggle(PREFIX + "error", properties.error === true);
    }
  }

  function setEditBox(properties) {
    const d = ensureDialog();
    if ("type" in properties) {
      d.editBox.type = properties.type === "pin" ? "password" : "text";
    }
    if ("name" in properties) {
      d.editBox.name = properties.name;
    }
    if ("label" in properties) {
      d.editLabel.textContent = properties.label;
    }
    if ("placeholder" in properties) {
      d.editBox.placeholder = properties.placeholder;
    }
    if ("charWidth" in properties) {
      d.editBox.size = properties.charWidth;
    }
    if ("text" in properties) {
      d.editBox.value = properties.text;
    }
    if ("visible" in properties) {
      d.editBox.hidden = properties.visible !== true;
      d.editLabel.hidden = properties.visible !== true;
    }
    if (properties.focus === true && !d.editBox.hidden) {
      d.editBox.focus();
    }
  }

  function setComboBox(properties) {
    const d = ensureDialog();
    if ("entries" in properties) {
      d.comboBox.replaceChildren();
      for (const entry of properties.entries || []) {
        const option = document.createElement("option");
        option.textContent = entry.text;
        option.value = entry.value;
        d.comboBox.appendChild(option);
      }
    }
    if ("visible" in properties) {
      d.comboBox.hidden = properties.visible !== true;
    }
    if (properties.focus === true && !d.comboBox.hidden) {
      d.comboBox.focus();
    }
  }

  function setButton(name, properties) {
    const button = ensureDialog().buttons[name];
    if ("text" in properties) {
      button.textContent = properties.text;
    }
    if ("name" in properties) {
      button.dataset.type = properties.name;
    }
    if ("visible" in properties) {
      button.hidden = properties.visible !== true;
    }
    if ("enable" in properties) {
      button.disabled = properties.enable !== true;
    }
    if ("default" in properties) {
      button.dataset.default = String(properties.default === true);
    }
    if (properties.focus === true && !button.hidden) {
      button.focus();
    }
  }

  function setControls(controls) {
    const setters = {
      message: setMessage,
      statusMessage: setStatus,
      editBox: setEditBox,
      comboBox: setComboBox,
    };
    for (const [name, properties] of Object.entries(controls || {})) {
      if (!properties || typeof properties !== "object") {
        continue;
      }
      if (setters[name]) {
        setters[name](properties);
      } else if (BUTTONS.includes(name)) {
        setButton(name, properties);
      }
    }
  }

  function guiSetup(data) {
    const d = ensureDialog();
    const sample = document.createElement("span");
    sample.textContent = (data && data.standardButtonWidthText) || "";
    sample.style.visibility = "hidden";
    sample.style.position = "absolute";
    d.root.appendChild(sample);
    const width = sample.getBoundingClientRect().width;
    sample.remove();
    for (const name of BUTTONS) {
      d.buttons[name].style.minWidth = Math.ceil(width) + 16 + "px";
    }
  }

  function guiStatus() {
    const d = ensureDialog();
    return { width: d.root.clientWidth, height: d.root.clientHeight };
  }

  function sendEvent(message) {
    if (port) {
      port.postMessage({ type: "event", message: message });
    }
  }

  function click(name) {
    const d = ensureDialog();
    if (d.buttons[name].disabled || d.buttons[name].hidden) {
      return;
    }
    const data = {
      buttonName: name,
      // Straight from the field into the event; the field is cleared so the
      // page keeps no copy of a PIN or password.
      editBoxText: d.editBox.hidden ? null : d.editBox.value,
      comboBoxText: d.comboBox.hidden ? null : (d.comboBox.selectedOptions[0] || {}).textContent || null,
      comboBoxIndex: d.comboBox.hidden ? -1 : d.comboBox.selectedIndex,
    };
    d.editBox.value = "";
    sendEvent({ eventName: "buttonClick", eventData: data, guiStatus: guiStatus() });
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

  function submitForm(target, url, method, fields) {
    const form = document.createElement("form");
    form.method = method;
    form.action = url;
    form.target = target || "_self";
    form.acceptCharset = "UTF-8";
    form.style.display = "none";
    for (const [name, value] of fields) {
      const input = document.createElement("input");
      input.type = "hidden";
      input.name = name;
      input.value = value;
      form.appendChild(input);
    }
    (document.body || document.documentElement).appendChild(form);
    form.submit();
    form.remove();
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
    if (type !== "application/x-www-form-urlencoded") {
      console.error("Zantrel-Sign: unsupported content type " + data.contentType);
      return;
    }
    const fields = body
      .split("&")
      .filter((pair) => pair.length > 0)
      .map((pair) => {
        const equals = pair.indexOf("=");
        const name = equals < 0 ? pair : pair.slice(0, equals);
        const value = equals < 0 ? "" : pair.slice(equals + 1);
        return [decodeFormText(name), decodeFormText(value)];
      });
    submitForm(data.target, url, "post", fields);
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

  async function httpPostXml(data) {
    const headers = { "Content-Type": "text/xml; charset=UTF-8" };
    const extra = headerOf(data.additionalHeaderLine);
    if (extra) {
      headers[extra[0]] = extra[1];
    }
    let answer;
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
      });
      answer = {
        status: response.status,
        data: await response.text(),
        textStatus: response.ok ? "success" : "error",
        errorThrown: response.statusText,
      };
    } catch (e) {
      answer = { status: 0, data: "", textStatus: "error", errorThrown: String(e.message || e) };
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
      case "guiSetup":
        guiSetup(data);
        break;
      case "setControls":
        setControls(data);
        break;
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
