/*
 * Tests how the Standalone judges its saved settings before it uses them, and what becomes of a
 * file it rejects. The first tests hand single values to the is_usable functions: state blocks,
 * device setups, flags and window positions. Then whole files go through find_settings_fault,
 * which returns nothing for a usable file and otherwise a message for the user. The last tests
 * call move_settings_aside, which renames a file to the first free name and returns that name, or
 * nothing if none is free. Tests that need files work in a temporary folder of their own.
 */
#include "SettingsFileCheck.h"
#include "SettingsQuarantine.h"
#include "SettingsValueChecks.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

namespace
{
// A state block of the given size, encoded by the same call the Standalone saves it with.
juce::String encoded_block (size_t size)
{
    // Bytes run 11, 48, 85 and so on. As 37 is odd, the pattern takes all 256 values before it
    // repeats, so the encoded text is varied too.
    juce::MemoryBlock block (size);
    for (size_t i = 0; i < size; ++i)
        block[i] = (char) (i * 37 + 11);
    return block.toBase64Encoding();
}

// Owns a new temporary directory for as long as the object lives. The destructor deletes it with
// all its contents; links inside are removed themselves, not followed.
class Folder
{
public:
    // mkdtemp: a name picked and then created would race with tests running in parallel.
    Folder() : path (make_folder()) {}
    ~Folder() { std::filesystem::remove_all (path); }

    const std::filesystem::path path;

private:
    static std::filesystem::path make_folder()
    {
        // mkdtemp overwrites the six X in place with the name it chose, so it needs a writable
        // string, which then holds the path to return.
        auto pattern = (std::filesystem::temp_directory_path() / "loftmere-settings-XXXXXX").string();
        if (mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot make a temporary folder");
        return pattern;
    }
};

// Binary mode keeps the bytes exactly as given, including the zero and invalid ones some cases
// rely on. The stream is a temporary, so the file is written and closed when the statement ends.
void write_text (const std::filesystem::path& file, const std::string& text)
{
    std::ofstream (file, std::ios::binary) << text;
}

// Puts the values straight into the root element. They have to bring their own indentation and
// line end, and nothing is escaped, so a case can hold malformed text.
std::string settings_with (const std::string& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n" + values + "</PROPERTIES>\n";
}

// Settings written by juce::PropertiesFile itself, as the Standalone's wrapper writes them.
void write_as_juce_does (const std::filesystem::path& file, const std::function<void (juce::PropertiesFile&)>& fill)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // The constructor also loads a file that already exists, so values from an earlier call would
    // be kept and saved again.
    juce::PropertiesFile properties (juce::File (file.string()), options);
    fill (properties);
    // A fatal assertion may only stand in a function returning void, and it leaves this helper
    // alone: the calling test carries on.
    ASSERT_TRUE (properties.save());
}
} // namespace

TEST (StandaloneSettings, StateBlocksAsTheStandaloneSavesThemAreUsable)
{
    // Sizes 0 to 7 cover each remainder of 3 bytes, where the last character carries 6, 2 or 4
    // bits of data. The largest size is the limit itself, which is still accepted.
    const size_t sizes[] { 0, 1, 2, 3, 4, 5, 6, 7, 100, 4096, Standalone::max_saved_state_bytes };
    for (const auto size : sizes)
        EXPECT_TRUE (Standalone::is_usable_state_block (encoded_block (size))) << size << " bytes";
}

TEST (StandaloneSettings, DamagedStateBlocksAreNot)
{
    // 10 bytes are 80 bits, and at 6 bits a character they need 14 characters, the last one partly
    // filled.
    const auto good = encoded_block (10); // "10." and 14 characters
    const auto data = good.fromFirstOccurrenceOf (".", false, false);
    // The stated size must match the length of the text: 11 bytes would need 15 characters and 9
    // bytes 12, but data has 14. A sign before the number is refused even where its value is
    // right. JUCE's alphabet has a dot and no '/', unlike standard base64, so '/' is as foreign
    // here as a comma. One byte above the limit is refused although the block itself is well
    // formed.
    const juce::String cases[] {
        "4294967295.ABCD", // the stated size wraps around to -1 in JUCE's reader
        "-1.ABCD",
        "300000000.ABCD",
        "+10." + data,
        "11." + data,
        "9." + data,
        good.dropLastCharacters (1),
        good + "A",
        "10." + data.replaceCharacter (data[3], ','), // characters JUCE's reader takes as zero
        "10." + data.replaceCharacter (data[3], '/'),
        "10." + data.replaceCharacter (data[3], ' '),
        "10." + data.replaceCharacter (data[3], '='),
        encoded_block (Standalone::max_saved_state_bytes + 1),
        "",
        "10",
        "." + data,
        "not a saved state",
    };
    // The message is cut to 60 characters because the oversized block would otherwise fill the
    // log.
    for (const auto& text : cases)
        EXPECT_FALSE (Standalone::is_usable_state_block (text)) << text.substring (0, 60);
}

TEST (StandaloneSettings, DeviceSetupsWithNumbersADeviceOpensWithAreUsable)
{
    struct Case
    {
        const char* xml;
        bool usable;
    };
    // Attributes may be missing, as the bare element shows, but one that is present must hold a
    // plausible number: an empty rate is refused. The buffer size must be a whole number from 1 to
    // 16384, so 16384 passes and 16385 does not. Channel masks are strings of binary digits, which
    // is why "12" is refused.
    const Case cases[] {
        { "<DEVICESETUP/>", true },
        { "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"default\" audioInputDeviceName=\"\"/>", true },
        { "<DEVICESETUP deviceType=\"ALSA\" audioDeviceRate=\"48000.0\" audioDeviceBufferSize=\"256\" "
          "audioDeviceInChans=\"11\" audioDeviceOutChans=\"1101\"><MIDIINPUT name=\"Keys\" identifier=\"hw:1\"/>"
          "</DEVICESETUP>",
          true },
        { "<DEVICESETUP audioDeviceRate=\"44100\" audioDeviceBufferSize=\"16384\"/>", true },
        { "<SOMETHINGELSE audioDeviceRate=\"48000.0\"/>", false },
        { "<DEVICESETUP audioDeviceRate=\"nan\"/>", false },
        { "<DEVICESETUP audioDeviceRate=\"inf\"/>", false },
        { "<DEVICESETUP audioDeviceRate=\"-48000\"/>", false },
        { "<DEVICESETUP audioDeviceRate=\"1e300\"/>", false },
        { "<DEVICESETUP audioDeviceRate=\"48k\"/>", false },
        { "<DEVICESETUP audioDeviceRate=\"\"/>", false },
        { "<DEVICESETUP audioDeviceBufferSize=\"2000000000\"/>", false },
        { "<DEVICESETUP audioDeviceBufferSize=\"16385\"/>", false },
        { "<DEVICESETUP audioDeviceBufferSize=\"0\"/>", false },
        { "<DEVICESETUP audioDeviceBufferSize=\"-512\"/>", false },
        { "<DEVICESETUP audioDeviceBufferSize=\"512.5\"/>", false },
        { "<DEVICESETUP audioDeviceInChans=\"12\"/>", false },
        { "<DEVICESETUP audioDeviceOutChans=\"one\"/>", false },
    };
    for (const auto& c : cases)
    {
        const auto xml = juce::parseXML (juce::String (c.xml));
        // Fatal, because the next line dereferences the result. It also keeps a typing error in
        // the table from passing as a refused setup.
        ASSERT_NE (xml, nullptr) << c.xml;
        EXPECT_EQ (Standalone::is_usable_device_setup (*xml), c.usable) << c.xml;
    }

    // Each digit is valid here; the mask is refused for its length of 257 alone.
    const auto wide_mask = "<DEVICESETUP audioDeviceOutChans=\"" + juce::String::repeatedString ("1", 257) + "\"/>";
    EXPECT_FALSE (Standalone::is_usable_device_setup (*juce::parseXML (wide_mask)));
}

TEST (StandaloneSettings, OnlyFlagsAndPositionsAsTheWrapperWritesThemAreUsable)
{
    struct Case
    {
        const char* text;
        bool flag;
        bool position;
    };
    // "1" and "0" are the only flags, and they pass as positions too. Positions may be negative
    // and reach up to 1000000 inclusive. The text must be the bare whole number, without spaces or
    // decimals, and the twenty nines are more than 64 bits can hold.
    const Case cases[] {
        { "1", true, true },
        { "0", true, true },
        { "-40", false, true },
        { "1000000", false, true },
        { "1000001", false, false },
        { "true", false, false },
        { "off", false, false },
        { "", false, false },
        { " 1", false, false },
        { "12.5", false, false },
        { "99999999999999999999", false, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (Standalone::is_usable_flag (c.text), c.flag) << '"' << c.text << '"';
        EXPECT_EQ (Standalone::is_usable_window_position (c.text), c.position) << '"' << c.text << '"';
    }
}

TEST (StandaloneSettings, FilesTheWrapperWritesAreUsable)
{
    Folder folder;
    const auto file = folder.path / "LOFTMERE.settings";

    // A first start has no file, which must not count as a fault.
    EXPECT_EQ (Standalone::find_settings_fault (file), std::nullopt) << "no file yet";

    // The values are picked to strain the writing and reading back: text outside ASCII, quotes,
    // ampersands and angle brackets that need escaping, a device setup nested as XML, a negative
    // window position and a state block of 3000 bytes.
    write_as_juce_does (file,
                        [] (juce::PropertiesFile& properties)
                        {
                            juce::XmlElement setup ("DEVICESETUP");
                            setup.setAttribute ("deviceType", "ALSA");
                            setup.setAttribute ("audioOutputDeviceName",
                                                juce::String::fromUTF8 ("HDA Intel PCH; Front speakers – Ausgang"));
                            setup.setAttribute ("audioDeviceRate", 96000.0);
                            setup.setAttribute ("audioDeviceBufferSize", 128);
                            setup.setAttribute ("audioDeviceOutChans", "11");
                            setup.createNewChildElement ("MIDIINPUT")->setAttribute ("name", "Keys & <Pads>");
                            properties.setValue ("audioSetup", &setup);
                            properties.setValue ("shouldMuteInput", false);
                            properties.setValue ("windowX", -8);
                            properties.setValue ("windowY", 1400);
                            properties.setValue ("filterState", encoded_block (3000));
                            properties.setValue (
                                "lastStateFile",
                                juce::String::fromUTF8 ("/home/someone/Takes & \"<mixes>\"/Salle à côté.state"));
                        });
    EXPECT_EQ (Standalone::find_settings_fault (file), std::nullopt);

    // Where no audio device could be opened, the wrapper saves an empty device setup.
    std::filesystem::remove (file);
    // The file was removed first because PropertiesFile would load it, and the old window position
    // and state would be saved along with the new values.
    write_as_juce_does (file,
                        [] (juce::PropertiesFile& properties)
                        {
                            properties.setValue ("audioSetup", static_cast<const juce::XmlElement*> (nullptr));
                            properties.setValue ("shouldMuteInput", true);
                        });
    EXPECT_EQ (Standalone::find_settings_fault (file), std::nullopt);
}

TEST (StandaloneSettings, FilesTheWrapperCannotUseAreFound)
{
    // Each case makes its own file, link or folder at the given path. The fault is only part of
    // the expected message, so the wording around it may change.
    struct Case
    {
        const char* name;
        std::function<void (const std::filesystem::path&)> make;
        const char* fault; // what the user is told, in part
    };
    // The returned function holds its own copy of the contents. It runs long after this call has
    // ended, so a captured reference would dangle.
    const auto text = [] (std::string contents)
    { return [contents] (const std::filesystem::path& file) { write_text (file, contents); }; };
    // Like text, but wraps a single line into a well-formed settings file, so that the line itself
    // is the only thing to object to.
    const auto value = [] (std::string line)
    { return [line] (const std::filesystem::path& file) { write_text (file, settings_with ("  " + line + "\n")); }; };

    // The binary case states its length of 10, since a plain literal would end at its first zero
    // byte. The invalid UTF-8 is a lead byte, c3, with a quote where its second byte belongs. The
    // cut at 60 falls inside the value: everything up to and including the line of the root
    // element takes 53 characters, which leaves "<VALUE " of the element. The escaped cases are
    // well-formed files whose value, once unescaped, is itself XML that is broken or holds an
    // unusable number.
    const Case cases[] {
        { "huge stated state size", value ("<VALUE name=\"filterState\" val=\"4294967295.ABCD\"/>"), "plug-in state" },
        { "state as an element", value ("<VALUE name=\"filterState\"><op/></VALUE>"), "plug-in state" },
        { "empty file", text (""), "not a settings file" },
        { "not XML", text ("volume = 11\n"), "not a settings file" },
        { "binary", text (std::string ("PROP\xff\xff\xff\x7f\0\0", 10)), "not a settings file" },
        { "invalid UTF-8",
          text (settings_with ("<VALUE name=\"lastStateFile\" val=\"caf\xc3\"/>")),
          "not a settings file" },
        { "cut short",
          text (settings_with ("<VALUE name=\"windowX\" val=\"4\"/>").substr (0, 60)),
          "not a settings file" },
        { "another document", text ("<op selected_microphone=\"3\"/>"), "not a settings file" },
        { "a comment", text (settings_with ("<!-- <VALUE name=\"windowX\" val=\"4\"/> -->\n")), "not a settings file" },
        { "foreign element", value ("<SETTING name=\"windowX\" val=\"4\"/>"), "not a settings file" },
        { "unnamed value", value ("<VALUE val=\"4\"/>"), "not a settings file" },
        { "value with two elements",
          value ("<VALUE name=\"audioSetup\"><DEVICESETUP/><DEVICESETUP/></VALUE>"),
          "not a settings file" },
        { "value that is malformed XML",
          value ("<VALUE name=\"lastStateFile\" val=\" &lt;a b=&quot;\"/>"),
          "\"lastStateFile\" is damaged" },
        { "device setup as text", value ("<VALUE name=\"audioSetup\" val=\"DEVICESETUP\"/>"), "audio device" },
        { "device setup as malformed XML",
          value ("<VALUE name=\"audioSetup\" val=\"&lt;DEVICESETUP audioDeviceRate=&quot;48000\"/>"),
          "\"audioSetup\" is damaged" },
        { "device setup with a huge buffer",
          value ("<VALUE name=\"audioSetup\"><DEVICESETUP audioDeviceBufferSize=\"2000000000\"/></VALUE>"),
          "audio device" },
        { "device setup escaped, with a rate that is not a number",
          value ("<VALUE name=\"audioSetup\" val=\"&lt;DEVICESETUP audioDeviceRate=&quot;nan&quot;/&gt;\"/>"),
          "audio device" },
        { "mute flag", value ("<VALUE name=\"shouldMuteInput\" val=\"off\"/>"), "input mute" },
        { "window position", value ("<VALUE name=\"windowY\" val=\"top\"/>"), "window position" },
        { "folder", [] (const std::filesystem::path& file) { std::filesystem::create_directory (file); }, "a folder" },
        { "FIFO",
          [] (const std::filesystem::path& file) { ASSERT_EQ (mkfifo (file.c_str(), 0600), 0); },
          "not a regular file" },
        { "link to a FIFO",
          [] (const std::filesystem::path& file)
          {
              // The link must be judged by its target. Opening a FIFO to read waits for a writer,
              // and none ever comes here, so a check that opened the file first would hang the
              // test.
              const auto fifo = file.parent_path() / "fifo";
              ASSERT_EQ (mkfifo (fifo.c_str(), 0600), 0);
              std::filesystem::create_symlink (fifo, file);
          },
          "not a regular file" },
        { "link to itself",
          [] (const std::filesystem::path& file) { std::filesystem::create_symlink (file, file); },
          "cannot be examined" },
        { "too large",
          [] (const std::filesystem::path& file)
          {
              // Starts as a usable file and is then extended with zero bytes to one above the
              // limit. The expected message names the size, not the zeros, and the test need not
              // write the whole length itself.
              write_text (file, settings_with ("<VALUE name=\"windowX\" val=\"4\"/>"));
              std::filesystem::resize_file (file, Standalone::max_settings_file_bytes + 1);
          },
          "larger than any settings" },
    };
    for (const auto& c : cases)
    {
        // A new folder for each case, as the cases leave links, a FIFO or a directory at the same
        // path.
        Folder folder;
        const auto file = folder.path / "LOFTMERE.settings";
        c.make (file);
        const auto fault = Standalone::find_settings_fault (file);
        // Fatal, since the fault is dereferenced next. The first case without a fault therefore
        // ends the test, and the later ones do not run.
        ASSERT_NE (fault, std::nullopt) << c.name;
        EXPECT_TRUE (fault->contains (c.fault)) << c.name << ": " << *fault;
    }
}

TEST (StandaloneSettings, UnusableFilesAreMovedAsideUnderAFreeName)
{
    Folder folder;
    const auto file = folder.path / "LOFTMERE.settings";
    // The suffix goes after the full name, extension included: LOFTMERE.settings becomes
    // LOFTMERE.settings.bad.
    const auto kept = [&] (const char* suffix) { return std::filesystem::path (file.string() + suffix); };

    write_text (file, "first");
    // The move frees the original path, which the steps below rely on when they put a directory
    // and then a FIFO there.
    EXPECT_EQ (Standalone::move_settings_aside (file), kept (".bad"));

    // A name already taken, even by a dangling link, is skipped.
    std::filesystem::create_symlink (folder.path / "gone", kept (".bad-2"));
    std::filesystem::create_directory (file);
    // The file holds .bad and the link .bad-2, so .bad-3 is next. A check that followed the link
    // would find no target and take .bad-2 for free.
    EXPECT_EQ (Standalone::move_settings_aside (file), kept (".bad-3"));
    EXPECT_TRUE (std::filesystem::is_directory (kept (".bad-3")));

    ASSERT_EQ (mkfifo (file.c_str(), 0600), 0);
    EXPECT_EQ (Standalone::move_settings_aside (file), kept (".bad-4"));
    EXPECT_TRUE (std::filesystem::is_fifo (kept (".bad-4")));

    // The first file must still have its contents after the two later moves.
    std::ifstream first (kept (".bad"));
    EXPECT_EQ (std::string (std::istreambuf_iterator<char> (first), {}), "first");
    // symlink_status looks at the path itself, so even a dangling link left behind would count as
    // existing.
    EXPECT_FALSE (std::filesystem::exists (std::filesystem::symlink_status (file)));
}

TEST (StandaloneSettings, NothingIsOverwrittenWhenEveryNameIsTaken)
{
    Folder folder;
    const auto file = folder.path / "LOFTMERE.settings";
    write_text (file, "latest");
    write_text (file.string() + ".bad", "kept earlier");
    // Numbering starts at 2 because the first name has no number. With .bad itself this takes 99
    // names, and the next expectation shows that the search ends there.
    for (int number = 2; number <= 99; ++number)
        write_text (file.string() + ".bad-" + std::to_string (number), "kept earlier");

    EXPECT_EQ (Standalone::move_settings_aside (file), std::nullopt);
    // With no free name the settings stay where they are, and the oldest kept copy is read back to
    // show that it was not replaced.
    EXPECT_TRUE (std::filesystem::exists (file));
    std::ifstream earliest (file.string() + ".bad");
    EXPECT_EQ (std::string (std::istreambuf_iterator<char> (earliest), {}), "kept earlier");
}
