// The core's handshake rules and frame counts as properties for yosys's
// formal flow (yosys-smtbmc): the core under a harness that drives its
// input, with assertions on its output.
//
// FRAMES 0: any input the AXI4-Stream rules allow (a beat, once offered,
//   stays with its data, tuser and tlast until taken; sizes that change on
//   any clock; malformed frames; resets at any time). Checked: the output
//   follows the same rules, and nothing is offered on the clock after a
//   reset.
// FRAMES 1: well-formed frames of the sizes given, back to back, after one
//   reset. Checked as well: every output frame has dst_width x dst_height
//   / PIXELS_PER_CLOCK beats, with tuser on its first beat only and tlast
//   on each row's last beat only, and starts only once its input frame has
//   (so no beat is lost or repeated, at any stall pattern).
// BOUND > 0 (with FRAMES 1): m_tready held high and the input always
//   offered; checked as well: a frame's last beat leaves within BOUND
//   clocks of the last frame's (or of the reset).
`timescale 1ns / 1ps
module bresenham_scaler_formal #(
  parameter CHANNELS = 1,
  parameter PIXELS_PER_CLOCK = 1,
  parameter MAX_WIDTH = 8,
  parameter FRAMES = 0,
  parameter SW = 2, SH = 2, DW = 2, DH = 2,   // the frames' sizes (FRAMES 1)
  parameter THW = 0, THH = 0,                 // and thresholds
  parameter BOUND = 0,
  parameter GAPS = 1                          // FRAMES 1: gaps in the input (else offered on every clock)
) (
  input wire clk,
  input wire rst_in,
  input wire offer,                           // offer a beat, if none is offered
  input wire ready,                           // m_tready
  input wire [PIXELS_PER_CLOCK*CHANNELS*8-1:0] data,
  input wire user_in, last_in,                // FRAMES 0 only
  input wire [15:0] sw_in, sh_in, dw_in, dh_in, thw_in, thh_in  // FRAMES 0 only
);
  localparam PPC = PIXELS_PER_CLOCK;
  localparam BW = PPC * CHANNELS * 8;
  localparam [15:0] IN_BEATS = SW / PPC;      // per row
  localparam [15:0] OUT_BEATS = DW / PPC;

  reg f_past = 1'b0;                          // not the first clock
  always @(posedge clk) f_past <= 1'b1;
  // Reset on the first clock; later at any time, or never with FRAMES 1.
  wire rst = !f_past || (FRAMES == 0 && rst_in);
  always @(*) if (!f_past) assume (rst_in);

  wire s_tready, m_tvalid, m_tuser, m_tlast;
  wire [BW-1:0] m_tdata;
  wire m_tready = BOUND > 0 ? 1'b1 : ready;

  // ---- The input, held while offered and not taken ----
  reg held;                                   // a beat offered on the last clock, not taken
  reg [BW-1:0] held_data;
  reg held_user, held_last;
  reg [15:0] in_x, in_y;                      // the next beat's place in its frame (FRAMES 1)
  wire new_user = FRAMES == 0 ? user_in : in_x == 16'd0 && in_y == 16'd0;
  wire new_last = FRAMES == 0 ? last_in : in_x == IN_BEATS - 16'd1;
  wire s_tvalid = held || offer || BOUND > 0 || (FRAMES != 0 && GAPS == 0);
  // With FRAMES 1 the pixels are all zero: the counts do not depend on
  // them, and the solver need not carry them.
  wire [BW-1:0] s_tdata = FRAMES != 0 ? {BW{1'b0}} : held ? held_data : data;
  wire s_tuser = held ? held_user : new_user;
  wire s_tlast = held ? held_last : new_last;
  wire take = s_tvalid && s_tready && !rst;
  always @(posedge clk) begin
    held <= s_tvalid && !s_tready && !rst;
    held_data <= s_tdata;
    held_user <= s_tuser;
    held_last <= s_tlast;
    if (rst) begin
      in_x <= 16'd0;
      in_y <= 16'd0;
    end else if (take) begin
      in_x <= s_tlast ? 16'd0 : in_x + 16'd1;
      in_y <= !s_tlast ? in_y : in_y == SH[15:0] - 16'd1 ? 16'd0 : in_y + 16'd1;
    end
  end
  wire [15:0] src_width = FRAMES == 0 ? sw_in : SW[15:0];
  wire [15:0] src_height = FRAMES == 0 ? sh_in : SH[15:0];
  wire [15:0] dst_width = FRAMES == 0 ? dw_in : DW[15:0];
  wire [15:0] dst_height = FRAMES == 0 ? dh_in : DH[15:0];
  wire [15:0] width_threshold = FRAMES == 0 ? thw_in : THW[15:0];
  wire [15:0] height_threshold = FRAMES == 0 ? thh_in : THH[15:0];

  bresenham_scaler_stream #(
    .CHANNELS(CHANNELS), .PIXELS_PER_CLOCK(PIXELS_PER_CLOCK), .MAX_WIDTH(MAX_WIDTH)
  ) core (
    .clk(clk), .rst(rst),
    .src_width(src_width), .src_height(src_height), .dst_width(dst_width), .dst_height(dst_height),
    .width_threshold(width_threshold), .height_threshold(height_threshold),
    .s_tdata(s_tdata), .s_tvalid(s_tvalid), .s_tuser(s_tuser), .s_tlast(s_tlast),
    .s_tready(s_tready),
    .m_tdata(m_tdata), .m_tvalid(m_tvalid), .m_tuser(m_tuser), .m_tlast(m_tlast),
    .m_tready(m_tready));

  // ---- The output's handshake ----
  reg was_reset, was_stalled;
  reg [BW+1:0] stalled_beat;
  always @(posedge clk) begin
    was_reset <= rst;
    was_stalled <= m_tvalid && !m_tready;
    stalled_beat <= {m_tuser, m_tlast, m_tdata};
  end
  always @(*)
    if (f_past) begin
      if (was_reset) assert (!m_tvalid);
      else if (was_stalled) assert (m_tvalid && {m_tuser, m_tlast, m_tdata} == stalled_beat);
    end

  // ---- Frame counts (FRAMES 1) ----
  wire give = m_tvalid && m_tready && !rst;
  reg [15:0] out_x, out_y;                    // the next output beat's place in its frame
  reg [2:0] started;                          // input frames begun whose output has not begun
  reg [15:0] since;                           // clocks since the last frame's last beat left
  wire frame_end = give && out_x == OUT_BEATS - 16'd1 && out_y == DH[15:0] - 16'd1;
  always @(posedge clk) begin
    if (rst) begin
      out_x <= 16'd0;
      out_y <= 16'd0;
      started <= 3'd0;
      since <= 16'd0;
    end else begin
      if (give) begin
        out_x <= out_x == OUT_BEATS - 16'd1 ? 16'd0 : out_x + 16'd1;
        if (out_x == OUT_BEATS - 16'd1) out_y <= out_y == DH[15:0] - 16'd1 ? 16'd0 : out_y + 16'd1;
      end
      started <= started + {2'd0, take && s_tuser} - {2'd0, give && m_tuser};
      since <= frame_end ? 16'd0 : since == 16'hffff ? since : since + 16'd1;
    end
  end
  always @(*)
    if (FRAMES != 0 && f_past && !rst) begin
      if (give) begin
        assert (m_tuser == (out_x == 16'd0 && out_y == 16'd0));
        assert (m_tlast == (out_x == OUT_BEATS - 16'd1));
        if (m_tuser) assert (started != 3'd0);
      end
      assert (started != 3'd7);               // never below zero
      if (BOUND > 0) assert (since < BOUND);
    end
endmodule
