// The core on a board: both streams at full width on pins, the sizes and
// thresholds loaded through a shift register (as a register block would
// load them), so that the frame's parameters take five pins, not 96.
`timescale 1ns / 1ps
module bresenham_scaler_board #(
  parameter CHANNELS = 3,
  parameter PIXELS_PER_CLOCK = 2,
  parameter MAX_WIDTH = 1920
) (
  input  wire clk,
  input  wire rst,
  input  wire config_bit,     // the next parameter bit
  input  wire config_shift,   // shift config_bit in on this clock
  input  wire config_load,    // apply the shifted-in parameters
  input  wire [PIXELS_PER_CLOCK*CHANNELS*8-1:0] s_tdata,
  input  wire s_tvalid, s_tuser, s_tlast,
  output wire s_tready,
  output wire [PIXELS_PER_CLOCK*CHANNELS*8-1:0] m_tdata,
  output wire m_tvalid, m_tuser, m_tlast,
  input  wire m_tready
);
  // In shifting order: src_width, src_height, dst_width, dst_height,
  // width_threshold, height_threshold, each most significant bit first.
  reg [95:0] shifting, parameters;
  always @(posedge clk) begin
    if (config_shift) shifting <= {shifting[94:0], config_bit};
    if (config_load) parameters <= shifting;
  end

  bresenham_scaler_stream #(
    .CHANNELS(CHANNELS), .PIXELS_PER_CLOCK(PIXELS_PER_CLOCK), .MAX_WIDTH(MAX_WIDTH)
  ) core (
    .clk(clk), .rst(rst),
    .src_width(parameters[95:80]), .src_height(parameters[79:64]),
    .dst_width(parameters[63:48]), .dst_height(parameters[47:32]),
    .width_threshold(parameters[31:16]), .height_threshold(parameters[15:0]),
    .s_tdata(s_tdata), .s_tvalid(s_tvalid), .s_tuser(s_tuser), .s_tlast(s_tlast),
    .s_tready(s_tready),
    .m_tdata(m_tdata), .m_tvalid(m_tvalid), .m_tuser(m_tuser), .m_tlast(m_tlast),
    .m_tready(m_tready));
endmodule
